// The text rules of the wizard's name and path fields.
#include "projgen/path_rules.h"

namespace kv::projgen {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string TrimRightOf(std::string_view text, std::string_view characters) {
  const size_t end = text.find_last_not_of(characters);
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// Trailing white space, then trailing separators, then trailing white space.
std::string TrimFolderEnd(std::string_view path) {
  // Each pass strips one kind only: with '/' as the separator, "a/ / " becomes "a/ /", then "a/ ",
  // then "a/", so a separator behind inner white space survives.
  return TrimRightOf(TrimRightOf(TrimRightOf(path, kWhiteSpace), std::string_view(&kPathSeparator, 1)),
                     kWhiteSpace);
}

// Folds only the ASCII letters A to Z; every other byte, including each byte of a multi-byte
// character, compares as it is.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// An empty suffix always matches and leaves text unchanged.
bool RemoveSuffix(std::string& text, std::string_view suffix) {
  if (!std::string_view(text).ends_with(suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

std::string TrimRight(std::string_view text) { return TrimRightOf(text, kWhiteSpace); }

std::string Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(kWhiteSpace);
  return begin == std::string_view::npos ? std::string() : TrimRight(text.substr(begin));
}

// The old name is dropped only when path ends with it, and a separator is added unless one is
// already last: "p/old", "old", "new" gives "p/new", and "p", "x", "new" also gives "p/new".
std::string PathForName(std::string path, std::string_view oldName, std::string_view newName) {
  RemoveSuffix(path, oldName);
  if (!path.ends_with(kPathSeparator)) path += kPathSeparator;
  path += newName;
  return path;
}

// Even an empty or blank path gives exactly one separator.
std::string ProjectFolder(std::string_view path) {
  return TrimRightOf(TrimRight(path), std::string_view(&kPathSeparator, 1)) + kPathSeparator;
}

std::string RecentBase(std::string_view name, std::string_view path) {
  std::string base = TrimFolderEnd(path);
  // Removal happens whenever the trimmed folder ends with the trimmed name: "p/n/ " with name " n"
  // gives "p/n", then "p/", then "p" plus the separator.
  if (RemoveSuffix(base, Trim(name))) base = TrimFolderEnd(base);
  return base + kPathSeparator;
}

bool CanGenerate(std::string_view name, std::string_view path) {
  return !TrimRight(name).empty() && !TrimRight(path).empty();
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace kv::projgen
