// Big-endian byte forms of the numbers the card-OS calls exchange.
#include "cardos_crypto/target_numbers.h"

#include <bit>
#include <cstddef>
#include <limits>

// std::bit_cast needs equal sizes, and iec559 makes the host's bit patterns the IEEE 754 ones that
// the byte forms carry.
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8);
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4);

namespace {

// The first byte is the most significant: {0x12, 0x34} gives 0x1234.
template <typename Unsigned, size_t N>
Unsigned FromBigEndian(const std::array<uint8_t, N>& bytes) {
  static_assert(sizeof(Unsigned) == N);
  Unsigned value = 0;
  for (uint8_t byte : bytes) value = static_cast<Unsigned>(value << 8 | byte);
  return value;
}

// Fills from the last byte back, taking the lowest byte of the value first, so 0x1234 gives {0x12,
// 0x34}.
template <typename Unsigned>
std::array<uint8_t, sizeof(Unsigned)> ToBigEndian(Unsigned value) {
  std::array<uint8_t, sizeof(Unsigned)> bytes{};
  for (size_t i = bytes.size(); i-- > 0;) {
    bytes[i] = static_cast<uint8_t>(value);
    value = static_cast<Unsigned>(value >> 8);
  }
  return bytes;
}

}  // namespace

// The bit pattern passes through unchanged, including NaN payloads and the sign of zero.
double DoubleFromTarget(const TargetDouble& bytes) { return std::bit_cast<double>(FromBigEndian<uint64_t>(bytes)); }
TargetDouble DoubleToTarget(double value) { return ToBigEndian(std::bit_cast<uint64_t>(value)); }
float FloatFromTarget(const TargetFloat& bytes) { return std::bit_cast<float>(FromBigEndian<uint32_t>(bytes)); }
TargetFloat FloatToTarget(float value) { return ToBigEndian(std::bit_cast<uint32_t>(value)); }
// The unsigned-to-signed cast wraps modulo 2^32 in C++20, so FFFFFFFF reads as -1 and -1 writes
// back as FFFFFFFF.
int32_t LongFromTarget(const TargetLong& bytes) { return static_cast<int32_t>(FromBigEndian<uint32_t>(bytes)); }
TargetLong LongToTarget(int32_t value) { return ToBigEndian(static_cast<uint32_t>(value)); }
int16_t ShortFromTarget(const TargetShort& bytes) { return static_cast<int16_t>(FromBigEndian<uint16_t>(bytes)); }
TargetShort ShortToTarget(int16_t value) { return ToBigEndian(static_cast<uint16_t>(value)); }
