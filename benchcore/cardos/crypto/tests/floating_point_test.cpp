// The float and double calls on target bytes: one table of operands and results
// (big-endian hexadecimal), with infinities, NaNs, signed zeros, rounding and the
// conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <string>

#include "cardos_crypto/floating_point_calls.h"
#include "hex_bytes.h"

namespace {

// Turns big-endian hex into an N-byte operand. A wrong length is a test failure, at most N bytes
// are copied, and any shortfall is left zero.
template <size_t N>
std::array<uint8_t, N> Operand(const std::string& hex) {
  const Bytes bytes = HexBytes(hex);
  EXPECT_EQ(bytes.size(), N) << hex;
  std::array<uint8_t, N> value{};
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), value.begin());
  return value;
}

// Runs the call at `address` on operands a and b (as many bytes as the call takes) and
// gives what it produces: the result bytes, "|" and the second result where there is
// one, or the R7 byte of a comparison.
std::string RunCall(uint16_t address, const std::string& a, const std::string& b) {
  // Each range is one family of calls: 0xFF50 to 0xFF56 are the double binary calls of the table,
  // _dadd to _dpow, which return a status and write into `result`.
  if (address >= 0xFF50 && address <= 0xFF56) {
    TargetDouble result{};
    // Every table row of this family must return VFS_OK.
    EXPECT_EQ(DoubleBinaryCall(address, Operand<8>(a), Operand<8>(b), result), KV520::VFS_OK);
    return Hex(result);
  }
  if (address == 0xFF57) {
    TargetDouble fraction{}, integerPart{};
    // _dmodf splits into fraction and integer part, both carrying the sign: -3.5 gives -0.5
    // (BFE0...) and -3.0 (C008...), and infinity gives 0 and infinity.
    DoubleModfCall(Operand<8>(a), fraction, integerPart);
    return Hex(fraction) + "|" + Hex(integerPart);
  }
  if (address == 0xFF58) {
    TargetDouble mantissa{};
    TargetShort exponent{};
    // The exponent is a 2-byte target short: 8 is 0.5 x 2^4, giving 3FE0...|0004, and 0.125 is 0.5
    // x 2^-2, giving FFFE.
    DoubleFrexpCall(Operand<8>(a), mantissa, exponent);
    return Hex(mantissa) + "|" + Hex(exponent);
  }
  // Only _dldexp takes a 2-byte second operand; the one-operand rows pass an empty b that is never
  // parsed.
  if (address == 0xFF59) return Hex(DoubleLdexpCall(Operand<8>(a), Operand<2>(b)));
  if (address >= 0xFF70 && address <= 0xFF7F) return Hex(DoubleUnaryCall(address, Operand<8>(a)));
  // Comparisons return one R7 byte: FF for less, 01 for greater and 00 for equal. The NaN rows
  // expect 00 as well.
  if (address == 0xFF80) return Hex(std::array{DoubleCompareCall(Operand<8>(a), Operand<8>(b))});
  // The float calls take 4-byte operands: the binary family 0xFF90 to 0xFF96 and the unary family
  // 0xFFA0 to 0xFFAF, both returning the result directly.
  if (address >= 0xFF90 && address <= 0xFF96) return Hex(FloatBinaryCall(address, Operand<4>(a), Operand<4>(b)));
  if (address == 0xFF97) return Hex(std::array{FloatCompareCall(Operand<4>(a), Operand<4>(b))});
  if (address >= 0xFFA0 && address <= 0xFFAF) return Hex(FloatUnaryCall(address, Operand<4>(a)));
  // The _d2l rows show truncation toward zero (-2.75 gives FFFFFFFE, i.e. -2), saturation at the
  // int32 limits, and 0 for NaN.
  if (address == 0xFFC0) return Hex(D2fCall(Operand<8>(a)));
  if (address == 0xFFC1) return Hex(F2dCall(Operand<4>(a)));
  if (address == 0xFFC2) return Hex(D2lCall(Operand<8>(a)));
  if (address == 0xFFC3) return Hex(L2dCall(Operand<4>(a)));
  // An address that no branch handles fails the test, and the empty string then fails its row too.
  ADD_FAILURE() << "no call at " << address;
  return "";
}

// Picks the width from the byte count, so a two-part result containing "|" is neither width and
// never counts as NaN.
bool IsNan(const std::string& hex) {
  const Bytes bytes = HexBytes(hex);
  if (bytes.size() == 8) return std::isnan(DoubleFromTarget(Operand<8>(hex)));
  if (bytes.size() == 4) return std::isnan(FloatFromTarget(Operand<4>(hex)));
  return false;
}

// One table entry: `call` labels failures, a and b are big-endian hex operands, and b is empty for
// one-operand calls.
struct Row {
  const char* call;
  uint16_t address;
  const char* a;
  const char* b;
  const char* expected;  // "NaN": any NaN of the result's width
};

// Doubles: 1.0 3FF0..., 2.0 4000..., 0.5 3FE0..., +inf 7FF0..., -inf FFF0..., NaN 7FF8...
// Floats: 1.0 3F800000, 2.0 40000000, +inf 7F800000, NaN 7FC00000.
const Row kRows[] = {
    {"_dadd 1.5 + 2.25", 0xFF50, "3FF8000000000000", "4002000000000000", "400E000000000000"},
    {"_dadd inf + 1", 0xFF50, "7FF0000000000000", "3FF0000000000000", "7FF0000000000000"},
    {"_dsub inf - inf", 0xFF51, "7FF0000000000000", "7FF0000000000000", "NaN"},
    {"_dmul overflow", 0xFF52, "7FE1CCF385EBC8A0", "4024000000000000", "7FF0000000000000"},
    {"_ddiv 1 / 0", 0xFF53, "3FF0000000000000", "0000000000000000", "7FF0000000000000"},
    {"_ddiv 1 / -0", 0xFF53, "3FF0000000000000", "8000000000000000", "FFF0000000000000"},
    {"_ddiv 0 / 0", 0xFF53, "0000000000000000", "0000000000000000", "NaN"},
    {"_ddiv NaN / 1", 0xFF53, "7FF8000000000000", "3FF0000000000000", "NaN"},
    {"_datan2 1, 0", 0xFF54, "3FF0000000000000", "0000000000000000", "3FF921FB54442D18"},
    {"_dfmod 5.5, 2", 0xFF55, "4016000000000000", "4000000000000000", "3FF8000000000000"},
    {"_dfmod 1, 0", 0xFF55, "3FF0000000000000", "0000000000000000", "NaN"},
    {"_dpow 2, 10", 0xFF56, "4000000000000000", "4024000000000000", "4090000000000000"},
    {"_dmodf -3.5", 0xFF57, "C00C000000000000", "", "BFE0000000000000|C008000000000000"},
    {"_dmodf inf", 0xFF57, "7FF0000000000000", "", "0000000000000000|7FF0000000000000"},
    {"_dfrexp 8", 0xFF58, "4020000000000000", "", "3FE0000000000000|0004"},
    {"_dfrexp 0.125", 0xFF58, "3FC0000000000000", "", "3FE0000000000000|FFFE"},
    {"_dfrexp smallest subnormal", 0xFF58, "0000000000000001", "", "3FE0000000000000|FBCF"},
    {"_dfrexp 0", 0xFF58, "0000000000000000", "", "0000000000000000|0000"},
    {"_dfrexp -inf", 0xFF58, "FFF0000000000000", "", "FFF0000000000000|0000"},
    {"_dldexp 1, -1", 0xFF59, "3FF0000000000000", "FFFF", "3FE0000000000000"},
    {"_dldexp 3, 2", 0xFF59, "4008000000000000", "0002", "4028000000000000"},
    {"_dldexp 1, 32767", 0xFF59, "3FF0000000000000", "7FFF", "7FF0000000000000"},
    {"_dldexp 1, -32768", 0xFF59, "3FF0000000000000", "8000", "0000000000000000"},
    {"_dsin 0", 0xFF70, "0000000000000000", "", "0000000000000000"},
    {"_dasin 2", 0xFF73, "4000000000000000", "", "NaN"},
    {"_dceil -0.5", 0xFF79, "BFE0000000000000", "", "8000000000000000"},
    {"_dfloor -0.5", 0xFF7A, "BFE0000000000000", "", "BFF0000000000000"},
    {"_dfabs -0", 0xFF7B, "8000000000000000", "", "0000000000000000"},
    {"_dexp 1000", 0xFF7C, "408F400000000000", "", "7FF0000000000000"},
    {"_dlog 0", 0xFF7D, "0000000000000000", "", "FFF0000000000000"},
    {"_dlog10 -1", 0xFF7E, "BFF0000000000000", "", "NaN"},
    {"_dsqrt 2", 0xFF7F, "4000000000000000", "", "3FF6A09E667F3BCD"},
    {"_dsqrt -1", 0xFF7F, "BFF0000000000000", "", "NaN"},
    {"_dcmp 1 < 2", 0xFF80, "3FF0000000000000", "4000000000000000", "FF"},
    {"_dcmp 2 > 1", 0xFF80, "4000000000000000", "3FF0000000000000", "01"},
    {"_dcmp -0 = 0", 0xFF80, "8000000000000000", "0000000000000000", "00"},
    {"_dcmp NaN, 1", 0xFF80, "7FF8000000000000", "3FF0000000000000", "00"},
    {"_dcmp inf > 1", 0xFF80, "7FF0000000000000", "3FF0000000000000", "01"},
    {"_fadd 1.5 + 2.25", 0xFF90, "3FC00000", "40100000", "40700000"},
    {"_fsub 1 - 2", 0xFF91, "3F800000", "40000000", "BF800000"},
    {"_fmul overflow", 0xFF92, "7F7FFFFF", "40000000", "7F800000"},
    {"_fdiv 1 / 3 rounded", 0xFF93, "3F800000", "40400000", "3EAAAAAB"},
    {"_fdiv 1 / 0", 0xFF93, "3F800000", "00000000", "7F800000"},
    {"_fdiv 0 / 0", 0xFF93, "00000000", "00000000", "NaN"},
    {"_fatan2 1, 0", 0xFF94, "3F800000", "00000000", "3FC90FDB"},
    {"_ffmod 5.5, 2", 0xFF95, "40B00000", "40000000", "3FC00000"},
    {"_fpow 2, 10", 0xFF96, "40000000", "41200000", "44800000"},
    {"_fcmp 1 < 2", 0xFF97, "3F800000", "40000000", "FF"},
    {"_fcmp 2 > 1", 0xFF97, "40000000", "3F800000", "01"},
    {"_fcmp NaN, 1", 0xFF97, "7FC00000", "3F800000", "00"},
    {"_fcmp -inf < 1", 0xFF97, "FF800000", "3F800000", "FF"},
    {"_fsin 0", 0xFFA0, "00000000", "", "00000000"},
    {"_fceil 1.2", 0xFFA9, "3F99999A", "", "40000000"},
    {"_fceil -0.5", 0xFFA9, "BF000000", "", "80000000"},
    {"_ffloor -1.2", 0xFFAA, "BF99999A", "", "C0000000"},
    {"_ffabs -1.5", 0xFFAB, "BFC00000", "", "3FC00000"},
    {"_ffabs -0 keeps its sign", 0xFFAB, "80000000", "", "80000000"},
    {"_ffabs negative NaN kept", 0xFFAB, "FFC00000", "", "FFC00000"},
    {"_fexp 100 overflows single", 0xFFAC, "42C80000", "", "7F800000"},
    {"_flog 0", 0xFFAD, "00000000", "", "FF800000"},
    {"_fsqrt 2 rounded", 0xFFAF, "40000000", "", "3FB504F3"},
    {"_fsqrt -1", 0xFFAF, "BF800000", "", "NaN"},
    {"_d2f 0.1", 0xFFC0, "3FB999999999999A", "", "3DCCCCCD"},
    {"_d2f tie to even, down", 0xFFC0, "3FF0000010000000", "", "3F800000"},
    {"_d2f tie to even, up", 0xFFC0, "3FF0000030000000", "", "3F800002"},
    {"_d2f 1e300", 0xFFC0, "7E37E43C8800759C", "", "7F800000"},
    {"_d2f -0", 0xFFC0, "8000000000000000", "", "80000000"},
    {"_d2f NaN", 0xFFC0, "7FF8000000000000", "", "NaN"},
    {"_f2d 0.1f", 0xFFC1, "3DCCCCCD", "", "3FB99999A0000000"},
    {"_f2d -inf", 0xFFC1, "FF800000", "", "FFF0000000000000"},
    {"_d2l -2.75", 0xFFC2, "C006000000000000", "", "FFFFFFFE"},
    {"_d2l 2147483647.9", 0xFFC2, "41DFFFFFFFF9999A", "", "7FFFFFFF"},
    {"_d2l -2147483648.9", 0xFFC2, "C1E00000001CCCCD", "", "80000000"},
    {"_d2l -2^31 - 1 saturates", 0xFFC2, "C1E0000000200000", "", "80000000"},
    {"_d2l 2^31 saturates", 0xFFC2, "41E0000000000000", "", "7FFFFFFF"},
    {"_d2l 3e9 saturates", 0xFFC2, "41E65A0BC0000000", "", "7FFFFFFF"},
    {"_d2l -3e9 saturates", 0xFFC2, "C1E65A0BC0000000", "", "80000000"},
    {"_d2l +inf", 0xFFC2, "7FF0000000000000", "", "7FFFFFFF"},
    {"_d2l -inf", 0xFFC2, "FFF0000000000000", "", "80000000"},
    {"_d2l NaN", 0xFFC2, "7FF8000000000000", "", "00000000"},
    {"_l2d -1", 0xFFC3, "FFFFFFFF", "", "BFF0000000000000"},
    {"_l2d 2^31 - 1", 0xFFC3, "7FFFFFFF", "", "41DFFFFFFFC00000"},
    {"_l2d -2^31", 0xFFC3, "80000000", "", "C1E0000000000000"},
};

// Every row runs even after a mismatch, and each failure names its row.
TEST(FloatingPointCalls, OperandsAndResults) {
  for (const Row& row : kRows) {
    const std::string got = RunCall(row.address, row.a, row.b);
    // NaN rows accept any NaN, whatever its sign or payload, since only the class of the result is
    // fixed.
    if (std::string(row.expected) == "NaN") {
      EXPECT_TRUE(IsNan(got)) << row.call << ": " << got;
    } else {
      EXPECT_EQ(got, row.expected) << row.call;
    }
  }
}

TEST(FloatingPointCalls, AddressesOutsideAFamilyAreNotComputed) {
  // A result filled with a marker pattern shows whether the refused call wrote to it.
  TargetDouble result = Operand<8>("1122334455667788");
  const TargetDouble one = Operand<8>("3FF0000000000000");
  // 0xFF57 is _dmodf, outside the 0xFF50 to 0xFF56 binary family, so the status reports it and
  // `result` stays as it was.
  EXPECT_EQ(DoubleBinaryCall(0xFF57, one, one, result), KV520::VFS_E_INVALID_PARAMETER);
  EXPECT_EQ(Hex(result), "1122334455667788");
  // The value-returning calls have no status, so an address outside their family gives NaN: 0xFF80
  // is the double compare, 0xFF97 the float compare, and 0xFFB0 lies past the float unary range
  // that ends at 0xFFAF.
  EXPECT_TRUE(IsNan(Hex(DoubleUnaryCall(0xFF80, one))));
  EXPECT_TRUE(IsNan(Hex(FloatBinaryCall(0xFF97, Operand<4>("3F800000"), Operand<4>("3F800000")))));
  EXPECT_TRUE(IsNan(Hex(FloatUnaryCall(0xFFB0, Operand<4>("3F800000")))));
}

// feenableexcept turns division by zero and inexact results into traps, and the calls must refuse
// such an operation instead of letting it trap. 1/0 raises division by zero and 1/3 is inexact, so
// both are refused with the result untouched, while 1/2 = 0.5 is exact and goes through.
TEST(FloatingPointCalls, DivisionUnderUnmaskedExceptionsIsRefusedRatherThanTrapped) {
  const TargetDouble one = Operand<8>("3FF0000000000000");
  const TargetDouble untouched = Operand<8>("1122334455667788");
  TargetDouble byZero = untouched;
  TargetDouble byThree = untouched;
  TargetDouble byTwo = untouched;
  // Only the divisions run while the exceptions are unmasked.
  feenableexcept(FE_DIVBYZERO | FE_INEXACT);
  const KV520::VfsResult zeroStatus = DoubleBinaryCall(0xFF53, one, Operand<8>("0000000000000000"), byZero);
  const KV520::VfsResult threeStatus = DoubleBinaryCall(0xFF53, one, Operand<8>("4008000000000000"), byThree);
  const KV520::VfsResult twoStatus = DoubleBinaryCall(0xFF53, one, Operand<8>("4000000000000000"), byTwo);
  // Read before masking again, this shows the calls leave the enabled traps as they found them.
  const int unmaskedAfter = fegetexcept();
  // All traps are masked and stale flags cleared before the expectations, so the checks and later
  // tests run in the default floating-point state.
  fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);

  EXPECT_EQ(zeroStatus, KV520::VFS_E_INVALID_PARAMETER);
  EXPECT_EQ(byZero, untouched);
  EXPECT_EQ(threeStatus, KV520::VFS_E_INVALID_PARAMETER);
  EXPECT_EQ(byThree, untouched);
  EXPECT_EQ(twoStatus, KV520::VFS_OK);
  EXPECT_EQ(Hex(byTwo), "3FE0000000000000");
  EXPECT_EQ(unmaskedAfter, FE_DIVBYZERO | FE_INEXACT);
}

}  // namespace
