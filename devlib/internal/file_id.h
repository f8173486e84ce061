// File IDs as callers give them: a text whose first four characters hold the ID in
// hexadecimal.
#pragma once

#include <cstdint>

namespace kv::devlib {

// The ID of a text: its first four characters (fewer when it ends earlier) read like the
// C library's "%4X" conversion: leading blanks skipped, then hexadecimal digits; 0 when
// no digit comes first ("12G4" gives 0x0012). The text must not be null.
uint16_t FileIdFromText(const char* text);

// The same for exactly four bytes that need not end in a zero byte.
uint16_t FileIdFromBytes(const uint8_t* bytes, uint32_t length);

}  // namespace kv::devlib
