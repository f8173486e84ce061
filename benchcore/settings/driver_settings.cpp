// The settings file KV520.ini: reading, writing, the check of a configuration and the
// first-run defaults.
#include "benchcore/driver_settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <utility>

#include "cardos/debugger_vfs.h"
#include "platform/ini_file.h"
#include "platform/regular_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "platform/text_codec.h"
#include "vfs/card_type.h"

namespace benchcore {
namespace {

// The value whole: one longer than a setting holds is refused by the check, never cut.
std::string Text(const kv::platform::IniFile& ini, const char* key, std::string_view fallback) {
  return ini.GetString(kSettingsSection, key, fallback);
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

// The text settings with their keys, in the keys' order.
std::array<std::pair<const char*, const std::string*>, 4> TextsOf(const DriverSettings& settings) {
  return {{{kVirtualCardPathKey, &settings.VirtualCardPath},
           {kFilePathKey, &settings.FilePath},
           {kFileIdKey, &settings.FileID},
           {kCardPasswordKey, &settings.CardPassword}}};
}

// Sets the keys whose value in `settings` differs from `before` (every key when `before`
// is null), in the keys' order. Empty, or why a value cannot be held.
std::string SetKeys(kv::platform::IniFile& ini, const DriverSettings& settings, const DriverSettings* before) {
  std::string refused;
  const auto set = [&](const char* key, const std::string& value, const std::string& old) {
    if (before != nullptr && value == old) return true;
    refused = CheckSettingText(key, value);
    if (refused.empty() && !ini.SetString(kSettingsSection, key, value)) {
      refused = "a setting holds a line break or a NUL byte";
    }
    return refused.empty();
  };
  const DriverSettings none;
  const DriverSettings& old = before != nullptr ? *before : none;
  if (set(kVirtualCardPathKey, settings.VirtualCardPath, old.VirtualCardPath) &&
      set(kFilePathKey, settings.FilePath, old.FilePath) && set(kFileIdKey, settings.FileID, old.FileID) &&
      set(kRealCardKey, std::to_string(settings.RealCard), std::to_string(old.RealCard)) &&
      set(kCardPasswordKey, settings.CardPassword, old.CardPassword)) {
    return {};
  }
  return refused;
}

// Read-modify-write of the settings file under its lock, in a folder made and checked for
// settings first.
bool UpdateFile(const std::function<bool(kv::platform::IniFile&)>& edit, std::string* error) {
  return kv::platform::UpdateSettingsFile(GetSettingsFilePath(), edit, error);
}

}  // namespace

std::string GetSettingsFilePath() { return (kv::platform::ConfigDir() / kSettingsFileName).string(); }

std::string GetDefaultImagePath() { return (kv::platform::ConfigDir() / kDefaultImageName).string(); }

std::string CheckSettingsFile() {
  if (std::string folder = kv::platform::CheckConfigDir(kv::platform::ConfigDir()); !folder.empty()) return folder;
  const std::string file = GetSettingsFilePath();
  std::string error;
  if (kv::platform::LoadSettingsFile(file, &error)) return {};
  // Told after the file's name, which the reader's text leads with too.
  const std::string lead = "cannot read " + file + ": ";
  return error.starts_with(lead) ? error.substr(lead.size()) : error;
}

DriverSettings ReadSettings() {
  // Settings from a folder another user controls could name his files: every key then
  // has its default, as does every key of a file that cannot be read (CheckSettingsFile
  // says why).
  return SettingsOf(kv::platform::LoadSettingsFile(GetSettingsFilePath()).value_or(kv::platform::IniFile()));
}

std::string ReadVirtualCardPath() { return ReadSettings().VirtualCardPath; }

bool WriteSettings(const DriverSettings& settings, std::string* error) {
  std::string refused;
  const bool written = UpdateFile(
      [&](kv::platform::IniFile& ini) {
        refused = SetKeys(ini, settings, nullptr);
        return refused.empty();
      },
      error);
  if (!refused.empty() && error != nullptr) *error = refused;
  return written;
}

bool UpdateSettings(const std::function<void(DriverSettings&)>& edit, std::string* error) {
  std::string refused;
  const bool written = UpdateFile(
      [&](kv::platform::IniFile& ini) {
        const DriverSettings before = SettingsOf(ini);
        DriverSettings after = before;
        edit(after);
        refused = SetKeys(ini, after, &before);
        return refused.empty();
      },
      error);
  if (!refused.empty() && error != nullptr) *error = refused;
  return written;
}

std::string CheckSettingText(const char* key, const std::string& value) {
  if (value.size() <= kSettingsTextLimit) return {};
  return std::string(key) + " is " + std::to_string(value.size()) + " bytes long; a setting holds at most " +
         std::to_string(kSettingsTextLimit) + " bytes";
}

std::string CheckSettingLengths(const DriverSettings& settings) {
  for (const auto& [key, value] : TextsOf(settings)) {
    if (std::string why = CheckSettingText(key, *value); !why.empty()) return why;
  }
  return {};
}

std::string CheckSettings(const DriverSettings& settings) {
  // A text the driver's buffer would hold only cut: the rest of the check would judge a
  // value that is not the one written.
  std::string tooLong;
  for (const auto& [key, value] : TextsOf(settings)) {
    if (!CheckSettingText(key, *value).empty()) {
      tooLong += "-Make sure " + std::string(key) + " is at most " + std::to_string(kSettingsTextLimit) +
                 " bytes long !\n";
    }
  }
  if (!tooLong.empty()) return tooLong;
  std::error_code error;
  if (settings.VirtualCardPath.empty() || !std::filesystem::exists(settings.VirtualCardPath, error)) {
    return "-Make sure the virtual file system is exist ! \n ";
  }
  std::string problems;
  KV520::CDebuggerVfs scratch(0);
  if (scratch.Load(settings.VirtualCardPath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the virtual device file can be openned !\n";
    if (!scratch.GetLoadFailure().empty()) problems += "  (" + scratch.GetLoadFailure() + ")\n";
  } else if (scratch.ChangeDir(settings.FilePath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the file path is available !\n";
  }
  if (settings.FileID.size() != 4) problems += "-Make sure the file  is available !\n";
  return problems;
}

std::string ExplainCardProblem(const std::string& path, const std::string& folder) {
  // Looked at before it is opened: a FIFO or device put in the image's place is never
  // opened (a FIFO would hold the start up, a device could be acted on).
  const kv::platform::RegularFile probe = kv::platform::OpenRegularFile(path);
  if (!probe && (probe.error == ENOENT || probe.error == ENOTDIR)) return path + " does not exist";
  if (!probe && (probe.error == EISDIR || probe.error == EINVAL)) return path + " is " + kv::platform::kNotRegularFile;
  if (!probe) return path + " cannot be read: " + probe.reason;
  KV520::CDebuggerVfs card(0);
  if (const KV520::VfsResult loaded = card.Load(path.c_str()); loaded != KV520::VFS_OK) {
    std::string why = path + " is not an image: " + kv::platform::GbkToUtf8(card.GetErrorText(loaded));
    if (!card.GetLoadFailure().empty()) why += " (" + card.GetLoadFailure() + ")";
    return why;
  }
  if (const KV520::VfsResult entered = card.ChangeDir(folder.c_str()); entered != KV520::VFS_OK) {
    return "the image " + path + " has no folder " + folder + ": " + kv::platform::GbkToUtf8(card.GetErrorText(entered));
  }
  return {};
}

std::string CheckDefaultImagePath() {
  const std::string image = GetDefaultImagePath();
  const std::string tooLong = CheckSettingText(kVirtualCardPathKey, image);
  return tooLong.empty() ? tooLong : "the default image " + image + " cannot be named in the settings file: " + tooLong;
}

bool InitDefaultSettings(const std::string& card, std::string* error) {
  if (!ReadSettings().VirtualCardPath.empty()) return true;
  // An image the settings could not name whole is not made: it would be named cut.
  if (card.empty()) {
    if (std::string why = CheckDefaultImagePath(); !why.empty()) {
      if (error != nullptr) *error = why;
      return false;
    }
  }
  // Decided again and written under the file's lock: a program that names a card
  // meanwhile keeps its card.
  std::string refused;
  const bool written = UpdateFile(
      [&](kv::platform::IniFile& ini) {
        if (!SettingsOf(ini).VirtualCardPath.empty()) return true;
        DriverSettings defaults;
        defaults.VirtualCardPath = card.empty() ? GetDefaultImagePath() : card;
        defaults.CardPassword = KV520::CardDefaultDevPin(0);
        refused = SetKeys(ini, defaults, nullptr);
        if (!refused.empty()) return false;
        std::error_code exists;
        // An image already at the default place is the user's: it is named, never replaced.
        if (card.empty() && !std::filesystem::exists(defaults.VirtualCardPath, exists)) {
          KV520::CDebuggerVfs(0).Save(defaults.VirtualCardPath.c_str());
        }
        return true;
      },
      error);
  if (!refused.empty() && error != nullptr) *error = refused;
  return written;
}

}  // namespace benchcore
