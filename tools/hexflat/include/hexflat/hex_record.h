// The fields of one Intel-HEX record text (the characters after its ':').
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kv::hexflat {

struct HexRecord {
  uint8_t byteCount = 0;
  uint16_t address = 0;
  std::array<uint8_t, 255> data{};  // the first byteCount bytes are the record's data
};

// Reads the byte count (two digits at offset 0), the start address (four digits at
// offset 2) and byteCount data pairs from offset 8. Digits are upper or lower case. A
// field whose digits are not all present and hexadecimal reads as 0, so a data pair
// missing from the text or not hexadecimal is 0x00. The record type and the checksum
// are not read: every record counts as data at its address.
HexRecord ParseHexRecord(std::string_view text);

}  // namespace kv::hexflat
