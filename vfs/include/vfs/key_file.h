// Layout of the RSA key files shared by images, tokens and the tools: sequences of
// tag/length/value items holding the key's numbers as big-endian byte strings.
//
//   item:     tag (2 bytes, little-endian) | length (2 bytes, big-endian) | value
//   public:   modulus (n bytes), public exponent (4 bytes: 00 01 00 01)    all tag 0
//   private:  p, q, d mod (p-1), d mod (q-1), q^-1 mod p (n/2 bytes each)  tag 1 on p
#pragma once

#include <cstddef>
#include <cstdint>

namespace KV520 {

constexpr uint32_t kKeyItemHeadSize = 4;
constexpr uint16_t kKeyItemTagFirstPrivate = 1;
constexpr uint16_t kKeyItemTagOther = 0;

// A view of one item whose head starts at `head`; the caller owns the bytes.
class KeyFileItem {
 public:
  explicit KeyFileItem(uint8_t* head) : m_head(head) {}

  void SetTag(uint16_t tag);
  uint16_t GetTag() const;
  void SetLength(uint16_t length);
  uint16_t GetLength() const;
  uint8_t* Value() const { return m_head + kKeyItemHeadSize; }
  // Head and value together.
  uint32_t Size() const { return kKeyItemHeadSize + GetLength(); }

 private:
  uint8_t* m_head;
};

// Public file: modulus + exponent + two heads.
uint32_t PublicKeyFileSize(uint32_t modulusLength, uint32_t exponentLength);
// Private file: five numbers of half the modulus length + five heads.
uint32_t PrivateKeyFileSize(uint32_t halfLength);

// destination[i] = source[n - 1 - i]: turns a little-endian byte string big-endian.
void CopyReversed(void* destination, const void* source, size_t n);

// TRUE when each of the `length` bytes equals `value` (TRUE for length 0).
bool AllBytesEqual(const void* buffer, uint8_t value, size_t length);

}  // namespace KV520
