// Hexadecimal digits: the value of a digit character and the character of a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::platform {

// The value 0-15 of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The upper-case digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

// Two upper-case digits per byte, with `separator` between bytes (none by default).
inline std::string HexText(const uint8_t* bytes, size_t size, std::string_view separator = {}) {
  std::string out;
  out.reserve((2 + separator.size()) * size);
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) out += separator;
    out += HexDigit(bytes[i] >> 4);
    out += HexDigit(bytes[i]);
  }
  return out;
}

// The byte of two hexadecimal digits, or nothing when either is no digit.
constexpr std::optional<uint8_t> HexByte(char high, char low) {
  const int h = HexDigitValue(high);
  const int l = HexDigitValue(low);
  if (h < 0 || l < 0) return std::nullopt;
  return static_cast<uint8_t>(h << 4 | l);
}

}  // namespace kv::platform
