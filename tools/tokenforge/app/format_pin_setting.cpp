// Reading the format step's developer PIN from Tokenforge's settings file.
#include "format_pin_setting.h"

#include <algorithm>
#include <string>

#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "vfs/card_type.h"
#include "vfs/pin_text.h"

namespace kv::tokenforge {

std::filesystem::path TokenforgeSettingsFile() { return platform::ConfigDir() / "tokenforge.ini"; }

std::optional<DevPinBytes> FormatDevPinFromSettings(std::string_view text) {
  const platform::IniFile settings(text);
  std::string pin = KV520::PinTextToGbk(settings.GetString("Format", "DeveloperPin", KV520::CardDefaultDevPin(0)));
  if (pin.size() > kDevPinLength) return std::nullopt;
  DevPinBytes bytes{};
  std::copy(pin.begin(), pin.end(), bytes.begin());
  std::fill(pin.begin(), pin.end(), '\0');
  return bytes;
}

std::optional<DevPinBytes> FormatDevPin() {
  std::optional<platform::IniFile> settings = platform::LoadSettingsFile(TokenforgeSettingsFile());
  if (!settings) return std::nullopt;
  std::string text = settings->Text();
  std::optional<DevPinBytes> pin = FormatDevPinFromSettings(text);
  std::fill(text.begin(), text.end(), '\0');
  return pin;
}

}  // namespace kv::tokenforge
