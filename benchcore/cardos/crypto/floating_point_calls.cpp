// The float and double calls in target byte order, over the host-value functions.
#include "cardos_crypto/floating_point_calls.h"

#include "cardos_crypto/double_functions.h"
#include "cardos_crypto/float_functions.h"
#include "cardos_crypto/number_conversions.h"

KV520::VfsResult DoubleBinaryCall(uint16_t address, const TargetDouble& a, const TargetDouble& b,
                                  TargetDouble& result) {
  double value = 0;
  // Both operands are turned from target byte order into host doubles. result is written only on
  // VFS_OK, so a refused division leaves the caller's bytes untouched.
  const KV520::VfsResult status = CallDoubleBinary(value, address, DoubleFromTarget(a), DoubleFromTarget(b));
  if (status == KV520::VFS_OK) result = DoubleToTarget(value);
  return status;
}

TargetDouble DoubleUnaryCall(uint16_t address, const TargetDouble& x) {
  // An unknown address gives NaN from CallDoubleUnary, which is converted back like any other
  // value.
  return DoubleToTarget(CallDoubleUnary(address, DoubleFromTarget(x)));
}

void DoubleModfCall(const TargetDouble& x, TargetDouble& fraction, TargetDouble& integerPart) {
  double whole = 0;
  // modf's return value is the fraction, and the integer part comes back through whole.
  fraction = DoubleToTarget(DoubleModf(DoubleFromTarget(x), whole));
  integerPart = DoubleToTarget(whole);
}

void DoubleFrexpCall(const TargetDouble& x, TargetDouble& mantissa, TargetShort& exponent) {
  int16_t power = 0;
  // The exponent is already 0 for infinities and NaN before it is put into target order.
  mantissa = DoubleToTarget(DoubleFrexp(DoubleFromTarget(x), power));
  exponent = ShortToTarget(power);
}

TargetDouble DoubleLdexpCall(const TargetDouble& x, const TargetShort& exponent) {
  return DoubleToTarget(DoubleLdexp(DoubleFromTarget(x), ShortFromTarget(exponent)));
}

uint8_t DoubleCompareCall(const TargetDouble& a, const TargetDouble& b) {
  // CompareForR7 answers 1, 0xFF or 0. A NaN operand makes both tests false, so it answers 0, the
  // same as equal.
  return CompareForR7(DoubleFromTarget(a), DoubleFromTarget(b));
}

TargetFloat FloatBinaryCall(uint16_t address, const TargetFloat& a, const TargetFloat& b) {
  // Failures reach the program only as a NaN result, since this call returns no status.
  return FloatToTarget(CallFloatBinary(address, FloatFromTarget(a), FloatFromTarget(b)));
}

uint8_t FloatCompareCall(const TargetFloat& a, const TargetFloat& b) {
  // The float operands are widened to double for CompareForR7, so the order is the same as
  // comparing the floats.
  return CompareForR7(FloatFromTarget(a), FloatFromTarget(b));
}

TargetFloat FloatUnaryCall(uint16_t address, const TargetFloat& x) {
  return FloatToTarget(CallFloatUnary(address, FloatFromTarget(x)));
}

TargetFloat D2fCall(const TargetDouble& x) { return FloatToTarget(DoubleToFloat(DoubleFromTarget(x))); }
TargetDouble F2dCall(const TargetFloat& x) { return DoubleToTarget(FloatToDouble(FloatFromTarget(x))); }
TargetLong D2lCall(const TargetDouble& x) { return LongToTarget(DoubleToLong(DoubleFromTarget(x))); }
TargetDouble L2dCall(const TargetLong& x) { return DoubleToTarget(LongToDouble(LongFromTarget(x))); }
