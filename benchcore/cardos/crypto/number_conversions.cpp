// Conversions between the card-OS number forms.
#include "cardos_crypto/number_conversions.h"

#include <cmath>
#include <limits>

float DoubleToFloat(double x) { return static_cast<float>(x); }

double FloatToDouble(float x) { return x; }

int32_t DoubleToLong(double x) {
  // Converting a double outside the target range is undefined in C++, so the bounds are
  // tested first: everything above -2^31 - 1 and below 2^31 truncates into range.
  constexpr double kUpper = 2147483648.0;   // 2^31
  constexpr double kLower = -2147483649.0;  // -2^31 - 1
  if (std::isnan(x)) return 0;
  if (x >= kUpper) return std::numeric_limits<int32_t>::max();
  if (x <= kLower) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

double LongToDouble(int32_t x) { return x; }
