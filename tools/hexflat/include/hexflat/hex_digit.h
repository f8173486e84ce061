// One hexadecimal digit, as the Intel-HEX readers take them.
#pragma once

namespace kv::hexflat {

// The value of one hexadecimal digit (upper or lower case), or -1.
int HexDigitValue(char c);

}  // namespace kv::hexflat
