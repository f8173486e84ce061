// Reading values from INI settings text.
#include "platform/ini_text.h"

namespace kv::platform {
namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
  std::optional<std::string_view> value;
  bool inSection = false;
  size_t start = 0;
  // The loop runs while start equals the size, so a last line without '\n' is still read; e.g.
  // "a=1" (3 bytes) takes end 3, and start becomes 4, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // A header that does not end in ']' closes the section instead of opening one; the && keeps
      // a lone "[" from reaching substr with a negative length.
      inSection = line.back() == ']' && EqualsIgnoringCase(Trim(line.substr(1, line.size() - 2)), section);
      continue;
    }
    const auto equals = line.find('=');
    // Each match overwrites value, so the last matching key wins, even across repeated sections of
    // the same name.
    if (inSection && equals != std::string_view::npos && EqualsIgnoringCase(Trim(line.substr(0, equals)), key))
      value = Trim(line.substr(equals + 1));
  }
  return value;
}

}  // namespace kv::platform
