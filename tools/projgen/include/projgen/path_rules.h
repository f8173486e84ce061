// The text rules of the wizard's name and path fields. Folders are written with '/' where
// the IDE's own platform writes '\'.
#pragma once

#include <string>
#include <string_view>

namespace kv::projgen {

inline constexpr char kPathSeparator = '/';

// When `text` ends with `suffix` exactly (an empty suffix always does), removes it and
// returns true; else returns false.
bool RemoveSuffix(std::string& text, std::string_view suffix);

// Blank, tab, line feed, vertical tab, form feed and carriage return.
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// The folder that will hold the project (what OnNameChange shows): `path` without the
// old name at its end, with one closing '/', followed by the new name.
std::string PathForName(std::string path, std::string_view oldName, std::string_view newName);

// The project folder GenerateProject writes into: `path` without trailing white space and
// separators, plus one separator.
std::string ProjectFolder(std::string_view path);

// The base folder remembered in the recent list after a project `name` was generated in
// `path`: the path without white space and separators at its end and, when it then ends
// with the trimmed name, without that too; with one closing separator.
std::string RecentBase(std::string_view name, std::string_view path);

// Whether OK may be pressed: name and path are both non-empty without trailing white space.
bool CanGenerate(std::string_view name, std::string_view path);

// Case-insensitive comparison of ASCII letters, as the list compares folders.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace kv::projgen
