// Number fields of the pages.
#include "tokenforge/pages/field_check.h"

namespace kv::tokenforge {

// Accepts only digits with optional spaces around them. It fails on empty text, signs or other
// characters, so "  42 " gives 42. *value is written only on success.
bool ParseDecimalField(const std::string& text, uint32_t max, uint32_t* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t first = i;
  uint64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checked at each digit, so a long run fails before uint64 can overflow.
    if (number > max) return false;
  }
  if (i == first) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

std::string RangeMessage(uint32_t max) { return "请输入一个在 0 和 " + std::to_string(max) + " 之间的整数。"; }

}  // namespace kv::tokenforge
