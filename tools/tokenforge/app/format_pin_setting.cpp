// Reading the format step's developer PIN from Tokenforge's settings file.
#include "format_pin_setting.h"

#include <algorithm>
#include <string>

#include "devlib/developer_pin_setting.h"
#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"
#include "vfs/card_type.h"
#include "vfs/pin_text.h"

namespace kv::tokenforge {
namespace {

constexpr std::string_view kSection = "Format";
constexpr std::string_view kKey = "DeveloperPin";

}  // namespace

std::filesystem::path TokenforgeSettingsFile() { return platform::ConfigDir() / "tokenforge.ini"; }

std::optional<DevPinBytes> FormatDevPinFromSettings(std::string_view text, std::string* why) {
  const platform::IniFile settings(text);
  // Without the key, the default PIN of card type 0 is used. The value is converted to GBK, so its
  // length is counted in bytes: twelve two-byte characters make 24.
  std::string pin = KV520::PinTextToGbk(settings.GetString(kSection, kKey, KV520::CardDefaultDevPin(0)));
  // A value longer than kDevPinLength is refused; a shorter one is zero-padded by DevPinBytes{},
  // so "1234" gives four bytes followed by zeros.
  if (pin.size() > kDevPinLength) {
    if (why != nullptr) *why = devlib::DeveloperPinTooLong(kSection, kKey, pin.size());
    // The PIN bytes are overwritten before the string is released, so they do not stay in freed
    // memory.
    std::fill(pin.begin(), pin.end(), '\0');
    return std::nullopt;
  }
  DevPinBytes bytes{};
  std::copy(pin.begin(), pin.end(), bytes.begin());
  std::fill(pin.begin(), pin.end(), '\0');
  return bytes;
}

std::optional<DevPinBytes> FormatDevPin(std::string* why) {
  const std::filesystem::path file = TokenforgeSettingsFile();
  std::optional<platform::IniFile> settings = platform::LoadSettingsFile(file, why);
  if (!settings) return std::nullopt;
  std::string text = settings->Text();
  std::optional<DevPinBytes> pin = FormatDevPinFromSettings(text, why);
  // The copy of the settings text, which holds the PIN, is cleared the same way.
  std::fill(text.begin(), text.end(), '\0');
  // The file path is put in front of the value's reason; when loading fails, the reason from
  // LoadSettingsFile is left as it is.
  if (!pin && why != nullptr) *why = file.string() + ": " + *why;
  return pin;
}

}  // namespace kv::tokenforge
