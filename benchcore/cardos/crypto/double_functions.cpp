// Double-precision functions of the card-OS calls, through the C runtime.
#include "cardos_crypto/double_functions.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr int kAllExceptions = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

// a / b. When the process has unmasked a floating-point exception, the division runs in
// non-stop mode instead of trapping, and raising one of the unmasked exceptions answers
// false, as a caught floating-point exception would. With every exception masked (the
// normal case) the division simply follows IEEE 754.
bool Divide(double a, double b, double& quotient) {
  const int unmasked = fegetexcept() & kAllExceptions;
  if (unmasked == 0) {
    quotient = a / b;
    return true;
  }
  std::fenv_t saved;
  std::feholdexcept(&saved);
  // Volatile operands keep the division after the switch to non-stop mode.
  const volatile double dividend = a;
  const volatile double divisor = b;
  const volatile double result = dividend / divisor;
  const bool raised = std::fetestexcept(unmasked) != 0;
  std::feclearexcept(kAllExceptions);
  std::fesetenv(&saved);
  if (raised) return false;
  quotient = result;
  return true;
}

}  // namespace

KV520::VfsResult CallDoubleBinary(double& result, uint16_t address, double a, double b) {
  switch (address) {
    case 0xFF50: result = a + b; break;
    case 0xFF51: result = a - b; break;
    case 0xFF52: result = a * b; break;
    case 0xFF53:
      if (!Divide(a, b, result)) return KV520::VFS_E_INVALID_PARAMETER;
      break;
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
