// Benchcore's settings file KV520.ini, section CONFIG: which image is the virtual card,
// the folder and ID of the program file in it, the real token of the flash download and
// that token's developer PIN.
//
//   DriverSettings settings = ReadSettings();          // every key, its default when missing
//   std::string problems = CheckSettings(settings);    // "" when the configuration is usable
//   settings.RealCard = 2;
//   if (!WriteSettings(settings, &error)) report(error);
//
// The file lives in the kit's configuration folder (ConfigDir(): $XDG_CONFIG_HOME/kv520),
// the default image KV520.kvfs beside it. It is read and written as a Windows profile file
// (platform/ini_file.h): names without regard to case, values trimmed, other sections and
// keys kept as they are, written atomically under the file's lock; a new file is
// owner-only (0600) since it holds a PIN. A folder that another user owns or may write in
// is not trusted (CheckConfigDir): nothing is read from it or written into it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace benchcore {

inline constexpr const char* kSettingsFileName = "KV520.ini";
inline constexpr const char* kDefaultImageName = "KV520.kvfs";
inline constexpr const char* kSettingsSection = "CONFIG";

// The keys, in the order they are written.
inline constexpr const char* kVirtualCardPathKey = "VirtualCardPath";
inline constexpr const char* kFilePathKey = "FilePath";
inline constexpr const char* kFileIdKey = "FileID";
inline constexpr const char* kRealCardKey = "RealCard";
inline constexpr const char* kCardPasswordKey = "CardPassword";

// A text setting holds at most 499 bytes: the driver reads each through a 500-byte buffer
// (a Chinese character of a path takes three of them). A longer value is never used cut:
// the writers refuse it, and a configuration that holds one is unusable (CheckSettings).
inline constexpr size_t kSettingsTextLimit = 499;

struct DriverSettings {
  std::string VirtualCardPath;               // the image file that is the virtual card
  std::string FilePath = "\\";               // folder of the program file in the image
  std::string FileID = "0001";               // ID of the program file, four hexadecimal digits
  int RealCard = 0;                          // 0 no real token; n the n-th token found (1-based)
  std::string CardPassword = "864209753";    // developer PIN of the real token's root

  bool operator==(const DriverSettings&) const = default;
};

// The settings file's full path, and the default image's beside it.
std::string GetSettingsFilePath();
std::string GetDefaultImagePath();

// Why the settings file is not used: its folder cannot be trusted (another user owns it or
// may write in it), or the file cannot be read (it is longer than a settings file holds,
// is not a regular file, or may not be read), with the reader's reason. Empty when it is
// used, and when it is missing.
std::string CheckSettingsFile();

// The five keys, each with its default when the file, the section or the key is missing,
// and all defaults when the file is not used (CheckSettingsFile). Texts are read whole, so that
// one longer than a setting holds is seen and refused, never used cut.
DriverSettings ReadSettings();
// "VirtualCardPath" alone.
std::string ReadVirtualCardPath();

// Writes the five keys in their order, keeping everything else of the file. False with the
// reason in `error` when the file cannot be written (the settings folder not trusted
// among them) or a value cannot be held (a line break, a text longer than a setting
// holds); nothing is changed then.
bool WriteSettings(const DriverSettings& settings, std::string* error = nullptr);

// Changes only what `edit` changes: the settings are read, changed by `edit` and the keys
// whose value it changed written back, all under the file's lock, so that a program that
// changes other keys at the same time loses nothing. False with the reason as for
// WriteSettings.
bool UpdateSettings(const std::function<void(DriverSettings&)>& edit, std::string* error = nullptr);

// Why the text `value` of `key` cannot be held: longer than kSettingsTextLimit bytes, with
// its length in bytes. Empty when it fits.
std::string CheckSettingText(const char* key, const std::string& value);
// The first text setting of `settings` that cannot be held (CheckSettingText); empty when
// every one fits.
std::string CheckSettingLengths(const DriverSettings& settings);

// The problem lines of a configuration, empty when it is usable. A text longer than a
// setting holds gives its own line and ends the check.
std::string CheckSettings(const DriverSettings& settings);

// Why the image file `path` cannot be the virtual card with `folder` as the program's
// folder, in words for a person (UTF-8): the file does not exist, is not a regular file
// (and is then never opened), cannot be read or is no image (with the image library's
// text), or the image has no such folder. Empty when it can.
std::string ExplainCardProblem(const std::string& path, const std::string& folder = "\\");

// Why the default image beside the settings file cannot be named in it (its path is
// longer than a setting holds); empty when it can.
std::string CheckDefaultImagePath();

// First-run defaults: when no virtual card is set, settings naming `card` as the virtual
// card, or without one the default image (an empty image of card type 0, made only when
// the file is missing), with the root folder, file ID 0001, no real token and the card
// type's default developer PIN, decided and written under the file's lock. Nothing is made
// when the default image's path is longer than a setting holds (CheckDefaultImagePath).
// True when a card is set; false with the reason in `error` when the settings cannot be
// written.
bool InitDefaultSettings(const std::string& card = {}, std::string* error = nullptr);

}  // namespace benchcore
