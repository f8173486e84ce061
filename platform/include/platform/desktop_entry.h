// Desktop entries (freedesktop .desktop files): the one writer and the one reader of their
// Exec values, and a key's value in the [Desktop Entry] group.
//
// An Exec value passes two layers. Its arguments are quoted for the Exec key: an argument
// holding a reserved character stands in double quotes, inside which " ` $ and \ take a
// backslash; a literal % is written %% anywhere. The whole value is then escaped as a
// desktop-file string: \\ for a backslash, \n \t \r for those characters. Readers undo
// the string escapes first, then the quoting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// One argument of an Exec value before the string escapes: as it stands when it holds only
// plain characters (letters, digits and / . _ + - , @ = :), else quoted.
std::string QuoteExecArgument(std::string_view argument);

// The Exec value as it is written in the file for `command` (each argument quoted),
// followed by the field codes `fieldCodes` ("%f", or empty), string escapes applied.
std::string FormatExecValue(const std::vector<std::string>& command, std::string_view fieldCodes = {});

// The command an Exec value (as read from the file) starts for one file: the string escapes
// undone, the quoting resolved, %f %F %u %U replaced by `file` and %% by %, other field
// codes dropped. A value without a file's field code gets `file` as its last argument, as
// desktop launchers do. Nothing for a value without a program, an unclosed quote or a
// backslash at its end.
std::optional<std::vector<std::string>> ParseExecValue(std::string_view value, const std::string& file);

// The value of `key` in the [Desktop Entry] group of a desktop file's text, as it stands in
// the file; nothing when the group or the key is missing.
std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key);

// The desktop file's text with the program of its Exec value (the first argument, as
// ParseExecValue reads it) replaced by `program`; the other arguments and the field codes
// stay, every other line stays as it is. Nothing when the text has no Exec value that
// ParseExecValue reads.
std::optional<std::string> WithExecProgram(std::string_view text, const std::string& program);

}  // namespace kv::platform
