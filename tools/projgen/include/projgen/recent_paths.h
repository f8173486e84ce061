// The recent project folders: at most eight base folders, most recent first, kept in the
// settings file projgen.ini of the kit's configuration folder under the value names of
// the registry key the tool has always used ("PrjDefaultPath0" to "PrjDefaultPath7" in
// the section "SOFTWARE\Tolvane\KV520\DiveZiduze").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::projgen {

inline constexpr size_t kMaxRecentPaths = 8;
inline constexpr const char* kRecentPathSection = "SOFTWARE\\Tolvane\\KV520\\DiveZiduze";
inline constexpr const char* kRecentPathValuePrefix = "PrjDefaultPath";

// The folder offered when nothing is remembered: KV520KeilProjects in the user's home.
std::string DefaultProjectFolder();

class RecentPaths {
 public:
  // The settings file; RecentPaths() uses <ConfigDir()>/projgen.ini.
  RecentPaths();
  explicit RecentPaths(std::filesystem::path file) : file_(std::move(file)) {}

  // The remembered folders in order, trailing blanks removed, never empty: a missing file
  // or section is created holding the default folder; a section without any value gets
  // it written; an unreadable file, or one in a folder that another user owns or may
  // write in, gives the default alone and writes nothing.
  std::vector<std::string> Load() const;
  // Writes the first eight entries as values 0 to n - 1 and removes the values n to 7;
  // nothing into a folder that is not trusted.
  void Save(const std::vector<std::string>& paths) const;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Puts `base` at the top of the path combo's items (the last item is "<Browse...>"):
// a case-insensitive match at index 0 changes nothing, one further down is removed and
// the base inserted at the top; a new base is inserted at the top and, when then more
// than nine items are listed, the item at index 8 is removed.
void PutRecentBaseFirst(std::vector<std::string>& items, const std::string& base);

}  // namespace kv::projgen
