// Reading four-digit hexadecimal IDs out of path texts.
#pragma once

#include <cstdint>

#include "platform/hex_digits.h"

namespace KV520 {

// The value 0-15 of a hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
using kv::platform::HexDigitValue;

// Reads exactly the first four characters as hexadecimal digits, most significant first.
// FALSE when one of them is not a digit; a text that ends early fails on its NUL, which
// is never passed.
bool ParseHexId(const char* text, uint16_t& id);

}  // namespace KV520
