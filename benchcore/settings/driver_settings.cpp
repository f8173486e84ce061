// The settings file KV520.ini: reading, writing, the check of a configuration and the
// first-run defaults.
#include "benchcore/driver_settings.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "cardos/debugger_vfs.h"
#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "vfs/card_type.h"

namespace benchcore {
namespace {

std::string Text(const kv::platform::IniFile& ini, const char* key, std::string_view fallback) {
  std::string value = ini.GetString(kSettingsSection, key, fallback);
  if (value.size() > kSettingsTextLimit) value.resize(kSettingsTextLimit);
  return value;
}

}  // namespace

std::string GetSettingsFilePath() { return (kv::platform::ConfigDir() / kSettingsFileName).string(); }

std::string GetDefaultImagePath() { return (kv::platform::ConfigDir() / kDefaultImageName).string(); }

DriverSettings ReadSettings() {
  const DriverSettings defaults;
  // A file that cannot be read counts as a missing one: every key has its default.
  const kv::platform::IniFile ini = kv::platform::LoadIniFile(GetSettingsFilePath()).value_or(kv::platform::IniFile());
  DriverSettings settings;
  settings.VirtualCardPath = Text(ini, kVirtualCardPathKey, defaults.VirtualCardPath);
  settings.FilePath = Text(ini, kFilePathKey, defaults.FilePath);
  settings.FileID = Text(ini, kFileIdKey, defaults.FileID);
  settings.RealCard = static_cast<int>(std::min<unsigned>(ini.GetInt(kSettingsSection, kRealCardKey, 0), INT_MAX));
  settings.CardPassword = Text(ini, kCardPasswordKey, defaults.CardPassword);
  return settings;
}

std::string ReadVirtualCardPath() { return ReadSettings().VirtualCardPath; }

bool WriteSettings(const DriverSettings& settings, std::string* error) {
  const std::filesystem::path file = GetSettingsFilePath();
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);  // a failure shows in the save
  const std::string realCard = std::to_string(settings.RealCard);
  bool valuesFit = true;
  const bool written = kv::platform::UpdateIniFile(
      file,
      [&](kv::platform::IniFile& ini) {
        valuesFit = ini.SetString(kSettingsSection, kVirtualCardPathKey, settings.VirtualCardPath) &&
                    ini.SetString(kSettingsSection, kFilePathKey, settings.FilePath) &&
                    ini.SetString(kSettingsSection, kFileIdKey, settings.FileID) &&
                    ini.SetString(kSettingsSection, kRealCardKey, realCard) &&
                    ini.SetString(kSettingsSection, kCardPasswordKey, settings.CardPassword);
        return valuesFit;
      },
      error);
  if (!valuesFit && error != nullptr) *error = "a setting holds a line break or a NUL byte";
  return written;
}

std::string CheckSettings(const DriverSettings& settings) {
  std::error_code error;
  if (settings.VirtualCardPath.empty() || !std::filesystem::exists(settings.VirtualCardPath, error)) {
    return "-Make sure the virtual file system is exist ! \n ";
  }
  std::string problems;
  KV520::CDebuggerVfs scratch(0);
  if (scratch.Load(settings.VirtualCardPath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the virtual device file can be openned !\n";
  } else if (scratch.ChangeDir(settings.FilePath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the file path is available !\n";
  }
  if (settings.FileID.size() != 4) problems += "-Make sure the file  is available !\n";
  return problems;
}

void InitDefaultSettings() {
  if (!ReadSettings().VirtualCardPath.empty()) return;
  const std::string image = GetDefaultImagePath();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(image).parent_path(), error);
  // An image already at the default place is the user's: it is named, never replaced.
  if (!std::filesystem::exists(image, error)) KV520::CDebuggerVfs(0).Save(image.c_str());
  DriverSettings defaults;
  defaults.VirtualCardPath = image;
  defaults.CardPassword = KV520::CardDefaultDevPin(0);
  WriteSettings(defaults);
}

}  // namespace benchcore
