// Hexadecimal digits and four-digit IDs of path texts.
#include "vfs/hex_id.h"

#include <typeinfo>

namespace KV520 {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::bad_cast();
}

bool ParseHexId(const char* text, uint16_t& id) {
  try {
    uint16_t value = 0;
    // Digit by digit, so a text that ends early stops at its NUL.
    for (int i = 0; i < 4; ++i) value = static_cast<uint16_t>(value << 4 | HexDigitValue(text[i]));
    id = value;
    return true;
  } catch (const std::bad_cast&) {
    return false;
  }
}

}  // namespace KV520
