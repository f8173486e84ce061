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

#include "vfs/card_type.h"

namespace kv::devlib {
namespace {

constexpr std::string_view kSection = "KVControl";
constexpr std::string_view kKey = "DeveloperPin";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

DeveloperPin DefaultPin() {
  DeveloperPin pin{};
  const char* text = KV520::CardDefaultDevPin(0);
  std::memcpy(pin.data(), text, std::min<size_t>(std::strlen(text), pin.size()));
  return pin;
}

}  // namespace

std::filesystem::path DeviceSettingsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "") / ".config";
  }
  return base / "kv520" / "kv520_32.ini";
}

std::optional<DeveloperPin> DeveloperPinFromSettings(std::string_view text) {
  std::optional<std::string_view> value;
  bool inSection = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      inSection = line.back() == ']' && EqualsIgnoringCase(Trim(line.substr(1, line.size() - 2)), kSection);
      continue;
    }
    const auto equals = line.find('=');
    if (inSection && equals != std::string_view::npos && EqualsIgnoringCase(Trim(line.substr(0, equals)), kKey))
      value = Trim(line.substr(equals + 1));  // the last one counts
  }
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
  if (status.type() == std::filesystem::file_type::not_found) return DefaultPin();
  if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return DeveloperPinFromSettings(content);
}

}  // namespace kv::devlib
