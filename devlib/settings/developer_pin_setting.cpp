// The developer-PIN setting of KVControl's set-ATR code, read from the library's
// settings file.
#include "devlib/developer_pin_setting.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "vfs/card_type.h"
#include "vfs/pin_text.h"

namespace kv::devlib {
namespace {

// The section and key are read in DeveloperPinFromSettings and named in its refusal text.
constexpr std::string_view kSection = "KVControl";
constexpr std::string_view kKey = "DeveloperPin";

// Copies at most 24 bytes of the card type's default developer PIN text for index 0; the rest
// stays zero from the value-initialisation.
DeveloperPin DefaultPin() {
  DeveloperPin pin{};
  const char* text = KV520::CardDefaultDevPin(0);
  std::memcpy(pin.data(), text, std::min<size_t>(std::strlen(text), pin.size()));
  return pin;
}

}  // namespace

// The file name is fixed; only the folder comes from platform::ConfigDir.
std::filesystem::path DeviceSettingsFile() { return platform::ConfigDir() / "kv520_32.ini"; }

std::string DeveloperPinTooLong(std::string_view section, std::string_view key, size_t bytes) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of + here.
  std::string text = "[";
  text.append(section).append("] ").append(key).append(" is ").append(std::to_string(bytes));
  text.append(" bytes long; a developer PIN has at most ").append(std::to_string(DeveloperPin{}.size()));
  return text;
}

// A missing key gives the default PIN; otherwise the text is converted to GBK and copied with zero
// padding, so "my developer PIN" gives 16 bytes and 8 zeros, while 25 bytes are refused.
std::optional<DeveloperPin> DeveloperPinFromSettings(const platform::IniFile& settings, std::string* why) {
  if (!settings.Value(kSection, kKey)) return DefaultPin();
  std::string value = KV520::PinTextToGbk(settings.GetString(kSection, kKey, ""));
  if (value.size() > DeveloperPin{}.size()) {
    if (why != nullptr) *why = DeveloperPinTooLong(kSection, kKey, value.size());
    // The local copy of the PIN bytes is overwritten before it is dropped, on this path and on
    // success.
    std::fill(value.begin(), value.end(), '\0');
    return std::nullopt;
  }
  DeveloperPin pin{};
  std::memcpy(pin.data(), value.data(), value.size());
  std::fill(value.begin(), value.end(), '\0');
  return pin;
}

// A load failure returns at once with the reason LoadSettingsFile wrote; only a refused value gets
// the file's path put in front of its reason here.
std::optional<DeveloperPin> AtrDeveloperPin(std::string* why) {
  const std::filesystem::path file = DeviceSettingsFile();
  const std::optional<platform::IniFile> settings = platform::LoadSettingsFile(file, why);
  if (!settings) return std::nullopt;
  std::optional<DeveloperPin> pin = DeveloperPinFromSettings(*settings, why);
  if (!pin && why != nullptr) *why = file.string() + ": " + *why;
  return pin;
}

}  // namespace kv::devlib
