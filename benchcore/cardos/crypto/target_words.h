// Little-endian 32-bit words of the hash contexts kept in 8051 memory.
#pragma once

#include <cstdint>

// bytes[0] is the least significant: {0x01, 0x02, 0x03, 0x04} gives 0x04030201.
inline uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of LoadLittleEndian32, writing exactly four bytes with the lowest first.
inline void StoreLittleEndian32(uint32_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}
