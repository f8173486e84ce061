// The developer-PIN setting of KVControl's set-ATR code, read from the library's
// settings file.
#include "internal/developer_pin_setting.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/ini_text.h"
#include "platform/runtime_folders.h"
#include "vfs/card_type.h"

namespace kv::devlib {
namespace {

// The section and key that are looked up in the settings text.
constexpr std::string_view kSection = "KVControl";
constexpr std::string_view kKey = "DeveloperPin";

// Takes the card's default developer PIN text, truncated to the PIN's size and zero-padded when
// shorter.
DeveloperPin DefaultPin() {
  DeveloperPin pin{};
  const char* text = KV520::CardDefaultDevPin(0);
  std::memcpy(pin.data(), text, std::min<size_t>(std::strlen(text), pin.size()));
  return pin;
}

}  // namespace

std::filesystem::path DeviceSettingsFile() { return platform::ConfigDir() / "kv520_32.ini"; }

std::optional<DeveloperPin> DeveloperPinFromSettings(std::string_view text) {
  const std::optional<std::string_view> value = platform::FindIniValue(text, kSection, kKey);
  // When the key is absent the default PIN is used. A value longer than the PIN yields nullopt,
  // and a shorter value is zero-padded.
  if (!value) return DefaultPin();
  if (value->size() > DeveloperPin{}.size()) return std::nullopt;
  DeveloperPin pin{};
  std::memcpy(pin.data(), value->data(), value->size());
  return pin;
}

std::optional<DeveloperPin> AtrDeveloperPin() {
  const std::filesystem::path file = DeviceSettingsFile();
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // A missing file is tested first so that it falls back to the default PIN. Any other status
  // error, or a path that is not a regular file, gives nullopt.
  if (status.type() == std::filesystem::file_type::not_found) return DefaultPin();
  if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eof, which is expected; only bad() signals a failed read.
  if (in.bad()) return std::nullopt;
  return DeveloperPinFromSettings(content);
}

}  // namespace kv::devlib
