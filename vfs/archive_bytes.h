// Little-endian integers of the archive, read from and appended to byte buffers.
#pragma once

#include <cstdint>

#include "vfs/scoped_buffer.h"

namespace KV520 {

// The bytes are promoted to int before the shift, so nothing overflows: {0x34, 0x12} gives 0x1234.
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened to uint32_t before shifting, so p[3] << 24 cannot reach an int's sign bit.
inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void PutLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The buffer is grown first, and the write address is taken after the resize, which may move the
// data; the value lands in the two new bytes at the end.
inline void AppendLe16(ScopedBuffer& out, uint16_t value) {
  out.resize(out.size() + 2);
  PutLe16(out.data() + out.size() - 2, value);
}

inline void AppendLe32(ScopedBuffer& out, uint32_t value) {
  out.resize(out.size() + 4);
  PutLe32(out.data() + out.size() - 4, value);
}

}  // namespace KV520
