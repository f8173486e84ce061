// The recent-file list in the settings.
#include "cardshelf/recent_files.h"

#include <algorithm>

#include "cardshelf/command_ids.h"
#include "cardshelf/texts.h"
#include "platform/registry.h"

namespace kv::cardshelf {
namespace {

std::string RecentKey() { return ProgramSettingsKey() + "\\Recent File List"; }

// Indexes are zero-based, so index 0 maps to "File1" and index 3 to "File4".
std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

std::string ProgramSettingsKey() {
  return std::string("HKEY_CURRENT_USER\\Software\\应用程序向导生成的本地应用程序\\") + text::kAppTitle;
}

RecentFileList::RecentFileList(std::filesystem::path settingsFile) : m_file(std::move(settingsFile)) {}

// The list is cleared first, so a failed load leaves it empty. Missing or empty values are skipped
// and the rest close up: if File2 is empty, File3 becomes the second item.
void RecentFileList::Load() {
  m_items.clear();
  platform::RegistryTree tree;
  if (!platform::LoadRegistry(m_file, tree, nullptr)) return;
  for (int i = 0; i < kRecentFileCount; ++i) {
    std::optional<std::string> value = tree.GetValue(RecentKey(), ValueName(i));
    if (value && !value->empty()) m_items.push_back(std::move(*value));
  }
}

// An existing copy of the path is moved to the front rather than duplicated. The list is trimmed
// to kRecentFileCount and saved on every call.
void RecentFileList::Add(const std::string& path) {
  std::erase(m_items, path);
  m_items.insert(m_items.begin(), path);
  if (m_items.size() > static_cast<size_t>(kRecentFileCount)) m_items.resize(kRecentFileCount);
  Save();
}

void RecentFileList::Remove(const std::string& path) {
  std::erase(m_items, path);
  Save();
}

// Writes File1 onward for the current items and deletes the remaining value names, so entries
// dropped from the list do not survive from an earlier save.
bool RecentFileList::Save() {
  return platform::UpdateRegistry(
      m_file,
      [this](platform::RegistryTree& tree) {
        for (int i = 0; i < kRecentFileCount; ++i) {
          if (i < static_cast<int>(m_items.size())) {
            tree.SetValue(RecentKey(), ValueName(i), m_items[static_cast<size_t>(i)]);
          } else {
            tree.DeleteValue(RecentKey(), ValueName(i));
          }
        }
        return true;
      },
      nullptr);
}

}  // namespace kv::cardshelf
