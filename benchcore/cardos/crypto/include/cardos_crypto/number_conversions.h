// The conversions of the card-OS calls _d2f, _f2d, _d2l and _l2d.
#pragma once

#include <cstdint>

// _d2f: rounded to nearest (even on ties); out-of-range values become infinities.
float DoubleToFloat(double x);
// _f2d: exact.
double FloatToDouble(float x);
// _d2l: truncated toward zero. Outside the 32-bit range the result saturates: values of
// 2^31 and above (+infinity too) give 0x7FFFFFFF, values of -2^31 - 1 and below
// (-infinity too) give 0x80000000, and a NaN gives 0.
int32_t DoubleToLong(double x);
// _l2d: exact.
double LongToDouble(int32_t x);
