// Four-digit hexadecimal IDs of path texts.
#include "vfs/hex_id.h"

namespace KV520 {

bool ParseHexId(const char* text, uint16_t& id) {
  uint16_t value = 0;
  // Digit by digit, so a text that ends early stops at its NUL.
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    value = static_cast<uint16_t>(value << 4 | digit);
  }
  id = value;
  return true;
}

}  // namespace KV520
