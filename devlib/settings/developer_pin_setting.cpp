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

constexpr std::string_view kSection = "KVControl";
constexpr std::string_view kKey = "DeveloperPin";

DeveloperPin DefaultPin() {
  DeveloperPin pin{};
  const char* text = KV520::CardDefaultDevPin(0);
  std::memcpy(pin.data(), text, std::min<size_t>(std::strlen(text), pin.size()));
  return pin;
}

}  // namespace

std::filesystem::path DeviceSettingsFile() { return platform::ConfigDir() / "kv520_32.ini"; }

std::optional<DeveloperPin> DeveloperPinFromSettings(const platform::IniFile& settings) {
  if (!settings.Value(kSection, kKey)) return DefaultPin();
  std::string value = KV520::PinTextToGbk(settings.GetString(kSection, kKey, ""));
  if (value.size() > DeveloperPin{}.size()) return std::nullopt;
  DeveloperPin pin{};
  std::memcpy(pin.data(), value.data(), value.size());
  std::fill(value.begin(), value.end(), '\0');
  return pin;
}

std::optional<DeveloperPin> AtrDeveloperPin() {
  const std::optional<platform::IniFile> settings = platform::LoadSettingsFile(DeviceSettingsFile());
  if (!settings) return std::nullopt;
  return DeveloperPinFromSettings(*settings);
}

}  // namespace kv::devlib
