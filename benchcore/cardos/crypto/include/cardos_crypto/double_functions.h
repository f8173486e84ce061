// The double-precision work of the card-OS calls, on host doubles: the host's IEEE 754
// arithmetic and its C runtime functions, with infinities and NaNs as they come (a
// division by zero gives an infinity).
#pragma once

#include <cstdint>

#include "vfs/vfs_result.h"

// _dadd, _dsub, _dmul, _ddiv, _datan2, _dfmod, _dpow (0xFF50-0xFF56): a + b, a - b,
// a x b, a / b, atan2(a, b), fmod(a, b), pow(a, b). VFS_E_INVALID_PARAMETER, with
// `result` unchanged, for another address, and for a division that raises a
// floating-point exception the process has unmasked (it is not left to trap; with the
// exceptions masked, as they normally are, 1 / 0 is an infinity).
KV520::VfsResult CallDoubleBinary(double& result, uint16_t address, double a, double b);

// _dsin ... _dsqrt (0xFF70-0xFF7F): sin, cos, tan, asin, acos, atan, sinh, cosh, tanh,
// ceil, floor, fabs, exp, log, log10, sqrt of x. Another address gives a quiet NaN.
double CallDoubleUnary(uint16_t address, double x);

// _dmodf: the fractional part of x; the integer part (with x's sign) into `integerPart`.
double DoubleModf(double x, double& integerPart);
// _dfrexp: the mantissa in [0.5, 1) with x's sign, and x's binary exponent (which always
// fits 16 bits); 0 for zero, infinities and NaN.
double DoubleFrexp(double x, int16_t& exponent);
// _dldexp: x x 2^exponent.
double DoubleLdexp(double x, int16_t exponent);

// R7 of _dcmp and _fcmp: 1 when a > b, 0xFF when a < b, 0 when equal or unordered.
uint8_t CompareForR7(double a, double b);
