// Byte strings written as hexadecimal text in the tests (spaces allowed for grouping).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Drops only spaces, then reads the rest two characters at a time as base-16 bytes, so "0A FF"
// gives {0x0A, 0xFF}; a lone trailing digit is skipped, so "0A 1" gives just {0x0A}.
inline Bytes HexBytes(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Each byte becomes two upper-case digits with no separator, so {0x0A, 0xFF} gives "0AFF"; the
// three-character buffer holds the two digits and snprintf's terminator.
inline std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  char digits[3];
  for (uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    text += digits;
  }
  return text;
}
