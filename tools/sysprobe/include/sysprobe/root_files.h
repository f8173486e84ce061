// Reading the small text files of a system tree (/proc, /sys, /etc) below a root folder,
// so that every section of the report can be built from a fixture tree as well as from
// the live machine (root "/").
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kv::sysprobe {

// The content of `file`, at most `limit` bytes; nothing when it is missing, is no regular
// file or cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t limit = 1 << 20);

// <root>/<relative>, read as ReadSmallFile does.
std::optional<std::string> ReadRootFile(const std::filesystem::path& root, std::string_view relative);

// `text` without its trailing line feed (the line end of a one-value sysfs or proc file).
std::string WithoutLineEnd(std::string text);

// `text` without trailing blanks, tabs, carriage returns and line feeds.
std::string TrimRight(std::string text);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kv::sysprobe
