// Reading the format step's developer PIN from Tokenforge's settings file.
#include "format_pin_setting.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/ini_text.h"
#include "platform/runtime_folders.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {

std::filesystem::path TokenforgeSettingsFile() { return platform::ConfigDir() / "tokenforge.ini"; }

std::optional<DevPinBytes> FormatDevPinFromSettings(std::string_view text) {
  const std::optional<std::string_view> value = platform::FindIniValue(text, "Format", "DeveloperPin");
  const std::string_view pin = value ? *value : std::string_view(KV520::CardDefaultDevPin(0));
  if (pin.size() > kDevPinLength) return std::nullopt;
  DevPinBytes bytes{};
  std::copy(pin.begin(), pin.end(), bytes.begin());
  return bytes;
}

std::optional<DevPinBytes> FormatDevPin() {
  const std::filesystem::path file = TokenforgeSettingsFile();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return error ? std::nullopt : FormatDevPinFromSettings({});
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::optional<DevPinBytes> pin = FormatDevPinFromSettings(content);
  std::fill(content.begin(), content.end(), '\0');
  return pin;
}

}  // namespace kv::tokenforge
