// Single-precision functions of the card-OS float calls.
#include "cardos_crypto/float_functions.h"

#include <cmath>
#include <limits>

#include "cardos_crypto/double_functions.h"

namespace {

constexpr uint16_t kFloatBinaryFirst = 0xFF90;
constexpr uint16_t kFloatBinaryLast = 0xFF96;
constexpr uint16_t kDoubleBinaryFirst = 0xFF50;
constexpr uint16_t kFloatUnaryFirst = 0xFFA0;
constexpr uint16_t kFloatUnaryLast = 0xFFAF;
constexpr uint16_t kDoubleUnaryFirst = 0xFF70;
constexpr uint16_t kFceil = 0xFFA9;
constexpr uint16_t kFfloor = 0xFFAA;
constexpr uint16_t kFfabs = 0xFFAB;

}  // namespace

float CallFloatBinary(uint16_t address, float a, float b) {
  if (address < kFloatBinaryFirst || address > kFloatBinaryLast) return std::numeric_limits<float>::quiet_NaN();
  double result = 0;
  // Float addresses map to double addresses by offset: 0xFF93 becomes 0xFF53, the division. The
  // work is done in double and narrowed afterwards.
  const uint16_t doubleAddress = static_cast<uint16_t>(kDoubleBinaryFirst + (address - kFloatBinaryFirst));
  // A refused division answers NaN, since this call returns no status.
  if (CallDoubleBinary(result, doubleAddress, a, b) != KV520::VFS_OK) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(result);
}

float CallFloatUnary(uint16_t address, float x) {
  // Ceil, floor and fabs are handled directly before the range mapping.
  switch (address) {
    case kFceil: return FloatCeil(x);
    case kFfloor: return FloatFloor(x);
    case kFfabs: return FloatFabs(x);
    default: break;
  }
  if (address < kFloatUnaryFirst || address > kFloatUnaryLast) return std::numeric_limits<float>::quiet_NaN();
  // Other addresses in 0xFFA0 to 0xFFAF map by offset, so 0xFFAF becomes 0xFF7F, the square root.
  return static_cast<float>(CallDoubleUnary(static_cast<uint16_t>(kDoubleUnaryFirst + (address - kFloatUnaryFirst)), x));
}

float FloatCeil(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }
float FloatFloor(float x) { return static_cast<float>(std::floor(static_cast<double>(x))); }
// Negative zero is not below zero and comes back unchanged, as does NaN.
float FloatFabs(float x) { return x < 0 ? -x : x; }
