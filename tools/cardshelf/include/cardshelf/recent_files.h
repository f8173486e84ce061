// The recent-file list: the last four images opened or saved, newest first, kept in the
// settings under "Software\应用程序向导生成的本地应用程序\KV520虚拟文件系统管理器\Recent
// File List" as values File1 to File4.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv::cardshelf {

// The settings key of the program (under HKEY_CURRENT_USER).
std::string ProgramSettingsKey();

class RecentFileList {
 public:
  explicit RecentFileList(std::filesystem::path settingsFile);

  // Reads the list; a missing or unreadable settings file gives an empty list.
  void Load();
  // Puts a path at the top (once) and saves the list.
  void Add(const std::string& path);
  // Takes a path out (a recent file that no longer opens) and saves the list.
  void Remove(const std::string& path);
  const std::vector<std::string>& Items() const { return m_items; }

 private:
  bool Save();

  std::filesystem::path m_file;
  std::vector<std::string> m_items;
};

}  // namespace kv::cardshelf
