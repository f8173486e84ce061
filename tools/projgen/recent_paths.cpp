// The recent project folders and their settings file.
#include "projgen/recent_paths.h"

#include <cstdlib>
#include <optional>

#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "projgen/path_rules.h"

namespace kv::projgen {

std::string DefaultProjectFolder() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/KV520KeilProjects/";
}

RecentPaths::RecentPaths() : file_(platform::ConfigDir() / "projgen.ini") {}

namespace {

// A value longer than this did not fit the buffer the list has always read into.
constexpr size_t kMaxValueBytes = 260;

std::string ValueName(size_t n) { return kRecentPathValuePrefix + std::to_string(n); }

// Writes the default folder as the first value; false when the file cannot be written.
bool WriteDefault(const std::filesystem::path& file) {
  return platform::UpdateSettingsFile(file, [](platform::IniFile& ini) {
    return ini.SetString(kRecentPathSection, ValueName(0), DefaultProjectFolder());
  });
}

}  // namespace

std::vector<std::string> RecentPaths::Load() const {
  const std::vector<std::string> fallback{DefaultProjectFolder()};
  const std::optional<platform::IniFile> ini = platform::LoadSettingsFile(file_);
  if (!ini) return fallback;
  if (!ini->HasSection(kRecentPathSection)) {
    WriteDefault(file_);
    return fallback;
  }
  std::vector<std::string> paths;
  for (size_t n = 0; n < kMaxRecentPaths; ++n) {
    const std::optional<std::string> value = ini->Value(kRecentPathSection, ValueName(n));
    if (value && value->size() <= kMaxValueBytes) paths.push_back(TrimRight(*value));
  }
  if (paths.empty()) {
    WriteDefault(file_);
    return fallback;
  }
  return paths;
}

void RecentPaths::Save(const std::vector<std::string>& paths) const {
  platform::UpdateSettingsFile(file_, [&paths](platform::IniFile& ini) {
    for (size_t n = 0; n < kMaxRecentPaths; ++n) {
      // A folder the file cannot hold (a line break in its name) is not remembered.
      if (n < paths.size() && ini.SetString(kRecentPathSection, ValueName(n), paths[n])) continue;
      ini.DeleteKey(kRecentPathSection, ValueName(n));
    }
    return true;
  });
}

void PutRecentBaseFirst(std::vector<std::string>& items, const std::string& base) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (!EqualNoCase(items[i], base)) continue;
    if (i == 0) return;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    items.insert(items.begin(), base);
    return;
  }
  items.insert(items.begin(), base);
  if (items.size() > kMaxRecentPaths + 1) items.erase(items.begin() + kMaxRecentPaths);
}

}  // namespace kv::projgen
