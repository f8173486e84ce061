// Key-file items, key-file sizes and the byte helpers of key handling.
#include "vfs/key_file.h"

#include <algorithm>

namespace KV520 {

// The tag is stored little-endian in head bytes 0 and 1, so 0x1234 becomes 34 12; GetTag
// reassembles it in the same order.
void KeyFileItem::SetTag(uint16_t tag) {
  m_head[0] = static_cast<uint8_t>(tag);
  m_head[1] = static_cast<uint8_t>(tag >> 8);
}

uint16_t KeyFileItem::GetTag() const { return static_cast<uint16_t>(m_head[0] | m_head[1] << 8); }

// Unlike the tag, the length is big-endian in head bytes 2 and 3, so 0x0102 is stored as 01 02.
void KeyFileItem::SetLength(uint16_t length) {
  m_head[2] = static_cast<uint8_t>(length >> 8);
  m_head[3] = static_cast<uint8_t>(length);
}

uint16_t KeyFileItem::GetLength() const { return static_cast<uint16_t>(m_head[2] << 8 | m_head[3]); }

// Each of the two items, modulus and exponent, carries its own head. A modulus of 128 and an
// exponent of 4 give 132 + 2 * kKeyItemHeadSize.
uint32_t PublicKeyFileSize(uint32_t modulusLength, uint32_t exponentLength) {
  return modulusLength + exponentLength + 2 * kKeyItemHeadSize;
}

// Five items of halfLength bytes each, and each has its own head.
uint32_t PrivateKeyFileSize(uint32_t halfLength) { return 5 * halfLength + 5 * kKeyItemHeadSize; }

// The buffers must not overlap, since a shared byte would be overwritten before it is read. An n
// of zero copies nothing.
void CopyReversed(void* destination, const void* source, size_t n) {
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < n; ++i) to[i] = from[n - 1 - i];
}

// The answer is true for a length of zero, since std::all_of is true on an empty range.
bool AllBytesEqual(const void* buffer, uint8_t value, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  return std::all_of(bytes, bytes + length, [value](uint8_t b) { return b == value; });
}

}  // namespace KV520
