// The settings file KV520.ini: reading, writing, the check of a configuration and the
// first-run defaults.
#include "benchcore/driver_settings.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "cardos/debugger_vfs.h"
#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "vfs/card_type.h"

namespace benchcore {
namespace {

std::string Text(const kv::platform::IniFile& ini, const char* key, std::string_view fallback) {
  std::string value = ini.GetString(kSettingsSection, key, fallback);
  if (value.size() > kSettingsTextLimit) value.resize(kSettingsTextLimit);
  return value;
}

DriverSettings SettingsOf(const kv::platform::IniFile& ini) {
  const DriverSettings defaults;
  DriverSettings settings;
  settings.VirtualCardPath = Text(ini, kVirtualCardPathKey, defaults.VirtualCardPath);
  settings.FilePath = Text(ini, kFilePathKey, defaults.FilePath);
  settings.FileID = Text(ini, kFileIdKey, defaults.FileID);
  settings.RealCard = static_cast<int>(std::min<unsigned>(ini.GetInt(kSettingsSection, kRealCardKey, 0), INT_MAX));
  settings.CardPassword = Text(ini, kCardPasswordKey, defaults.CardPassword);
  return settings;
}

// Sets the keys whose value in `settings` differs from `before` (every key when `before`
// is null), in the keys' order. False when a value cannot be held by the format.
bool SetKeys(kv::platform::IniFile& ini, const DriverSettings& settings, const DriverSettings* before) {
  const auto set = [&](const char* key, const std::string& value, const std::string& old) {
    return (before != nullptr && value == old) || ini.SetString(kSettingsSection, key, value);
  };
  const DriverSettings none;
  const DriverSettings& old = before != nullptr ? *before : none;
  return set(kVirtualCardPathKey, settings.VirtualCardPath, old.VirtualCardPath) &&
         set(kFilePathKey, settings.FilePath, old.FilePath) && set(kFileIdKey, settings.FileID, old.FileID) &&
         set(kRealCardKey, std::to_string(settings.RealCard), std::to_string(old.RealCard)) &&
         set(kCardPasswordKey, settings.CardPassword, old.CardPassword);
}

// Read-modify-write of the settings file under its lock, in a folder made and checked for
// settings first.
bool UpdateFile(const std::function<bool(kv::platform::IniFile&)>& edit, std::string* error) {
  return kv::platform::UpdateSettingsFile(GetSettingsFilePath(), edit, error);
}

}  // namespace

std::string GetSettingsFilePath() { return (kv::platform::ConfigDir() / kSettingsFileName).string(); }

std::string GetDefaultImagePath() { return (kv::platform::ConfigDir() / kDefaultImageName).string(); }

std::string CheckSettingsFolder() { return kv::platform::CheckConfigDir(kv::platform::ConfigDir()); }

DriverSettings ReadSettings() {
  // Settings from a folder another user controls could name his files: every key then
  // has its default, as does every key of a file that cannot be read.
  return SettingsOf(kv::platform::LoadSettingsFile(GetSettingsFilePath()).value_or(kv::platform::IniFile()));
}

std::string ReadVirtualCardPath() { return ReadSettings().VirtualCardPath; }

bool WriteSettings(const DriverSettings& settings, std::string* error) {
  bool valuesFit = true;
  const bool written = UpdateFile(
      [&](kv::platform::IniFile& ini) {
        valuesFit = SetKeys(ini, settings, nullptr);
        return valuesFit;
      },
      error);
  if (!valuesFit && error != nullptr) *error = "a setting holds a line break or a NUL byte";
  return written;
}

bool UpdateSettings(const std::function<void(DriverSettings&)>& edit, std::string* error) {
  bool valuesFit = true;
  const bool written = UpdateFile(
      [&](kv::platform::IniFile& ini) {
        const DriverSettings before = SettingsOf(ini);
        DriverSettings after = before;
        edit(after);
        valuesFit = SetKeys(ini, after, &before);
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
  // Decided again and written under the file's lock: a program that names a card
  // meanwhile keeps its card.
  UpdateFile(
      [](kv::platform::IniFile& ini) {
        if (!SettingsOf(ini).VirtualCardPath.empty()) return false;
        const std::string image = GetDefaultImagePath();
        std::error_code error;
        // An image already at the default place is the user's: it is named, never replaced.
        if (!std::filesystem::exists(image, error)) KV520::CDebuggerVfs(0).Save(image.c_str());
        DriverSettings defaults;
        defaults.VirtualCardPath = image;
        defaults.CardPassword = KV520::CardDefaultDevPin(0);
        return SetKeys(ini, defaults, nullptr);
      },
      nullptr);
}

}  // namespace benchcore
