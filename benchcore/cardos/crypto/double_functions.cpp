// Double-precision functions of the card-OS calls, through the C runtime.
#include "cardos_crypto/double_functions.h"

#include <cmath>
#include <limits>

KV520::VfsResult CallDoubleBinary(double& result, uint16_t address, double a, double b) {
  switch (address) {
    case 0xFF50: result = a + b; break;
    case 0xFF51: result = a - b; break;
    case 0xFF52: result = a * b; break;
    case 0xFF53: result = a / b; break;
    case 0xFF54: result = std::atan2(a, b); break;
    case 0xFF55: result = std::fmod(a, b); break;
    case 0xFF56: result = std::pow(a, b); break;
    default: return KV520::VFS_E_INVALID_PARAMETER;
  }
  return KV520::VFS_OK;
}

double CallDoubleUnary(uint16_t address, double x) {
  switch (address) {
    case 0xFF70: return std::sin(x);
    case 0xFF71: return std::cos(x);
    case 0xFF72: return std::tan(x);
    case 0xFF73: return std::asin(x);
    case 0xFF74: return std::acos(x);
    case 0xFF75: return std::atan(x);
    case 0xFF76: return std::sinh(x);
    case 0xFF77: return std::cosh(x);
    case 0xFF78: return std::tanh(x);
    case 0xFF79: return std::ceil(x);
    case 0xFF7A: return std::floor(x);
    case 0xFF7B: return std::fabs(x);
    case 0xFF7C: return std::exp(x);
    case 0xFF7D: return std::log(x);
    case 0xFF7E: return std::log10(x);
    case 0xFF7F: return std::sqrt(x);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

double DoubleModf(double x, double& integerPart) { return std::modf(x, &integerPart); }

double DoubleFrexp(double x, int16_t& exponent) {
  int wide = 0;
  const double mantissa = std::frexp(x, &wide);
  // Finite doubles have binary exponents from -1073 to 1024; the runtime leaves the
  // exponent unspecified for infinities and NaN, where 0 is written.
  exponent = std::isfinite(x) ? static_cast<int16_t>(wide) : 0;
  return mantissa;
}

double DoubleLdexp(double x, int16_t exponent) { return std::ldexp(x, exponent); }

uint8_t CompareForR7(double a, double b) {
  if (a > b) return 1;
  if (a < b) return 0xFF;
  return 0;
}
