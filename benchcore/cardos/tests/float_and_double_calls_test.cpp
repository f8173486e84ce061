// The float and double calls through the trap: one table of operands and what each call
// leaves (the result bytes in 8051 memory or in R4-R7, and R7), and refused pointers.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "card_os_test_support.h"
#include "cardos/target_memory.h"
#include "cardos_crypto/target_numbers.h"
#include "hex_bytes.h"

namespace {

using cardos_test::CardOsFixture;

// Pointer types for Ptr; their byte values come from target_memory.h.
constexpr uint8_t D = TARGET_MEMORY_DATA;
constexpr uint8_t X = TARGET_MEMORY_XDATA;
constexpr uint8_t C = TARGET_MEMORY_CODE;

// A pointer in the slots is the type byte followed by the address big-endian. For example, Ptr(X,
// 0x0200) gives X, 0x02, 0x00.
Bytes Ptr(uint8_t type, uint16_t address) {
  return {type, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
}
// Concatenates the parts in order into one slot list.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

template <size_t N>
std::string HexAt(const std::array<uint8_t, N>& space, uint16_t address, size_t length) {
  return Hex(std::span<const uint8_t>(space.data() + address, length));
}

// Where the table's operands and results live: the first operand in XDATA, the second in
// internal memory, the result in XDATA and a second result in internal memory.
constexpr uint16_t kFirst = 0x0100;
constexpr uint8_t kSecond = 0x40;
constexpr uint16_t kResult = 0x0200;
constexpr uint8_t kSecondResult = 0x50;

// Both ends are included.
bool InRange(uint16_t address, uint16_t first, uint16_t last) { return address >= first && address <= last; }

// Runs one call with operands a and b (hexadecimal, as many bytes as the call takes)
// through the trap and describes what it left: the result bytes, "|" and the second
// result where there is one, then " R7=" and R7. Float results are R4-R7 themselves.
std::string RunThroughTrap(uint16_t address, const std::string& a, const std::string& b) {
  // Each call gets a fresh fixture, so no result or register from one row carries into the next.
  CardOsFixture f;
  const Bytes first = HexBytes(a);
  const Bytes second = HexBytes(b);
  std::copy(first.begin(), first.end(), f.machine->XDATA.begin() + kFirst);
  std::copy(second.begin(), second.end(), f.machine->DATA.begin() + kSecond);
  // R4-R6 are preset so a float row shows which of R4-R7 the call wrote. For example, _fcmp leaves
  // them, and its result reads 445566 followed by R7.
  f.record.R[4] = 0x44;
  f.record.R[5] = 0x55;
  f.record.R[6] = 0x66;
  // Most branches start with a result pointer to XDATA 0x0200 and a pointer to the first operand
  // at XDATA 0x0100.
  const Bytes resultAndFirst = Join({Ptr(X, kResult), Ptr(X, kFirst)});
  std::string out;
  // Formats R7 as " R7=" and two hex digits; text holds these seven characters and the terminator.
  auto r7 = [&](uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, " R7=%02X", value);
    return std::string(text);
  };
  // Calls 0xFF50-0xFF56 take two doubles, the second through a pointer to internal memory 0x40.
  if (InRange(address, 0xFF50, 0xFF56)) {
    const uint8_t status = f.Call(address, Join({resultAndFirst, Ptr(D, kSecond)}));
    out = HexAt(f.machine->XDATA, kResult, 8) + r7(status);
  } else if (address == 0xFF57 || address == 0xFF58) {
    const uint8_t status = f.Call(address, Join({resultAndFirst, Ptr(D, kSecondResult)}));
    out = HexAt(f.machine->XDATA, kResult, 8) + "|" +
          HexAt(f.machine->DATA, kSecondResult, address == 0xFF57 ? 8 : 2) + r7(status);
  } else if (address == 0xFF59) {
    const uint8_t status = f.Call(address, Join({resultAndFirst, second}));
    out = HexAt(f.machine->XDATA, kResult, 8) + r7(status);
  } else if (InRange(address, 0xFF70, 0xFF7F)) {
    const uint8_t status = f.Call(address, resultAndFirst);
    out = HexAt(f.machine->XDATA, kResult, 8) + r7(status);
  } else if (address == 0xFF80) {
    // The compare writes no result, so only its status is shown, with no leading space; wrapping
    // the byte in a one-element array lets HexAt format it.
    out = "R7=" + HexAt(std::array<uint8_t, 1>{f.Call(address, Join({Ptr(X, kFirst), Ptr(D, kSecond)}))}, 0, 1);
  } else if (InRange(address, 0xFF90, 0xFFAF)) {
    // Float calls take both operands by value in the slots and answer in R4-R7, so those four
    // bytes are the whole output, with R7 among them.
    f.Call(address, Join({first, second}));
    out = Hex(Bytes(f.record.R + 4, f.record.R + 8));
  } else if (address == 0xFFC0 || address == 0xFFC2) {
    const uint8_t status = f.Call(address, resultAndFirst);
    out = HexAt(f.machine->XDATA, kResult, 4) + r7(status);
  } else if (address == 0xFFC1 || address == 0xFFC3) {
    const uint8_t status = f.Call(address, Join({Ptr(X, kResult), first}));
    out = HexAt(f.machine->XDATA, kResult, 8) + r7(status);
  } else {
    ADD_FAILURE() << "no call at " << std::hex << address;
  }
  EXPECT_FALSE(f.os.ParameterMode());
  EXPECT_TRUE(f.host.lines.empty());  // these calls never print
  return out;
}

// Reads 8 bytes as a target double or 4 bytes as a target float through the conversion functions;
// bytes of any other width never count as NaN.
bool IsNan(const Bytes& bytes) {
  if (bytes.size() == 8) {
    TargetDouble value{};
    std::copy(bytes.begin(), bytes.end(), value.begin());
    return std::isnan(DoubleFromTarget(value));
  }
  if (bytes.size() == 4) {
    TargetFloat value{};
    std::copy(bytes.begin(), bytes.end(), value.begin());
    return std::isnan(FloatFromTarget(value));
  }
  return false;
}

// "NaN" in an expectation stands for any NaN of the width of the bytes in its place.
bool Matches(const std::string& got, const std::string& expected) {
  // When the expectation has no "NaN", the strings must be equal.
  const size_t nan = expected.find("NaN");
  if (nan == std::string::npos) return got == expected;
  // The NaN field in got starts where "NaN" stands in expected and ends at the next space or "|",
  // or at the end for float rows. For example, "7FF8000000000000 R7=00" against "NaN R7=00" takes
  // 16 hex digits, that is 8 bytes, read as a double.
  const size_t end = got.find_first_of(" |", nan);
  // Text before the field must match exactly, and text after it must equal what follows the three
  // letters of "NaN" in the expectation.
  return IsNan(HexBytes(got.substr(nan, end - nan))) && got.substr(0, nan) == expected.substr(0, nan) &&
         (end == std::string::npos ? "" : got.substr(end)) == expected.substr(nan + 3);
}

// A row holds a label, a trap address, the operands a and b in hex ("" when unused), and the
// expected output of RunThroughTrap.
struct Row {
  const char* call;
  uint16_t address;
  const char* a;
  const char* b;
  const char* expected;
};

// Doubles: 1.0 3FF0..., 2.0 4000..., 0.5 3FE0..., +inf 7FF0..., NaN 7FF8...
// Floats: 1.0 3F800000, 2.0 40000000, 1.5 3FC00000, 2.25 40100000.
const Row kRows[] = {
    {"_dadd 1.5 + 2.25", 0xFF50, "3FF8000000000000", "4002000000000000", "400E000000000000 R7=00"},
    {"_dsub inf - inf", 0xFF51, "7FF0000000000000", "7FF0000000000000", "NaN R7=00"},
    {"_dmul 1.5 x -2", 0xFF52, "3FF8000000000000", "C000000000000000", "C008000000000000 R7=00"},
    {"_ddiv 1 / 0", 0xFF53, "3FF0000000000000", "0000000000000000", "7FF0000000000000 R7=00"},
    {"_datan2 1, 0", 0xFF54, "3FF0000000000000", "0000000000000000", "3FF921FB54442D18 R7=00"},
    {"_dfmod 5.5, 2", 0xFF55, "4016000000000000", "4000000000000000", "3FF8000000000000 R7=00"},
    {"_dpow 2, 10", 0xFF56, "4000000000000000", "4024000000000000", "4090000000000000 R7=00"},
    {"_dmodf -3.5", 0xFF57, "C00C000000000000", "", "BFE0000000000000|C008000000000000 R7=00"},
    {"_dfrexp 8", 0xFF58, "4020000000000000", "", "3FE0000000000000|0004 R7=00"},
    {"_dfrexp 0.125", 0xFF58, "3FC0000000000000", "", "3FE0000000000000|FFFE R7=00"},
    {"_dldexp 1, -1", 0xFF59, "3FF0000000000000", "FFFF", "3FE0000000000000 R7=00"},
    {"_dsin 0", 0xFF70, "0000000000000000", "", "0000000000000000 R7=00"},
    {"_dcos 0", 0xFF71, "0000000000000000", "", "3FF0000000000000 R7=00"},
    {"_dasin 2", 0xFF73, "4000000000000000", "", "NaN R7=00"},
    {"_dfloor -0.5", 0xFF7A, "BFE0000000000000", "", "BFF0000000000000 R7=00"},
    {"_dlog 0", 0xFF7D, "0000000000000000", "", "FFF0000000000000 R7=00"},
    {"_dsqrt 2", 0xFF7F, "4000000000000000", "", "3FF6A09E667F3BCD R7=00"},
    {"_dcmp 1 < 2", 0xFF80, "3FF0000000000000", "4000000000000000", "R7=FF"},
    {"_dcmp 2 > 1", 0xFF80, "4000000000000000", "3FF0000000000000", "R7=01"},
    {"_dcmp NaN, 1", 0xFF80, "7FF8000000000000", "3FF0000000000000", "R7=00"},
    {"_fadd 1.5 + 2.25", 0xFF90, "3FC00000", "40100000", "40700000"},
    {"_fsub 1 - 2", 0xFF91, "3F800000", "40000000", "BF800000"},
    {"_fmul overflow", 0xFF92, "7F7FFFFF", "40000000", "7F800000"},
    {"_fdiv 1 / 3 rounded", 0xFF93, "3F800000", "40400000", "3EAAAAAB"},
    {"_fdiv 0 / 0", 0xFF93, "00000000", "00000000", "NaN"},
    {"_fpow 2, 10", 0xFF96, "40000000", "41200000", "44800000"},
    {"_fcmp 1 < 2 keeps R4-R6", 0xFF97, "3F800000", "40000000", "445566FF"},
    {"_fcmp 2 > 1", 0xFF97, "40000000", "3F800000", "44556601"},
    {"_fcmp NaN, 1", 0xFF97, "7FC00000", "3F800000", "44556600"},
    {"_fsin 0", 0xFFA0, "00000000", "", "00000000"},
    {"_fceil -0.5", 0xFFA9, "BF000000", "", "80000000"},
    {"_ffabs -0 keeps its sign", 0xFFAB, "80000000", "", "80000000"},
    {"_flog 0", 0xFFAD, "00000000", "", "FF800000"},
    {"_fsqrt 2", 0xFFAF, "40000000", "", "3FB504F3"},
    {"_d2f 0.1", 0xFFC0, "3FB999999999999A", "", "3DCCCCCD R7=00"},
    {"_f2d 0.1f", 0xFFC1, "3DCCCCCD", "", "3FB99999A0000000 R7=00"},
    {"_d2l -2.75", 0xFFC2, "C006000000000000", "", "FFFFFFFE R7=00"},
    {"_d2l 3e9 saturates", 0xFFC2, "41E65A0BC0000000", "", "7FFFFFFF R7=00"},
    {"_l2d -1", 0xFFC3, "FFFFFFFF", "", "BFF0000000000000 R7=00"},
};

// A failing row is reported by its label with both strings, and the loop goes on to the next row.
TEST(FloatAndDoubleCalls, OperandsResultsAndR7ThroughTheTrap) {
  for (const Row& row : kRows) {
    const std::string got = RunThroughTrap(row.address, row.a, row.b);
    EXPECT_TRUE(Matches(got, row.expected)) << row.call << ": got " << got << ", expected " << row.expected;
  }
}

// A refused operand pointer ends a call before anything is computed or written; of two
// results both writes are made and either refusal counts. None of them prints.
TEST(FloatAndDoubleCalls, RefusedPointers) {
  // This local Row hides the table's Row inside this test.
  struct Row {
    const char* what;
    uint16_t address;
    Bytes slots;
    uint8_t r7;
    std::string result;        // the 8 bytes at XDATA 0x0200 afterwards
    std::string secondResult;  // the 8 bytes at DATA 0x50 afterwards
  };
  // All zeros is the expectation wherever a call must not have written.
  const std::string untouched = "0000000000000000";
  // Every row's operand is the -3.5 stored below at XDATA 0x0100. In the two-result rows the
  // permitted write is still made: the _dmodf fraction BFE0... and the _dfrexp exponent 0002 show
  // this.
  const Row rows[] = {
      {"_dadd, second operand past internal memory", 0xFF50, Join({Ptr(X, 0x0200), Ptr(X, 0x0100), Ptr(D, 0xF9)}), 3,
       untouched, untouched},
      {"_dsin into program memory", 0xFF70, Join({Ptr(C, 0x0200), Ptr(X, 0x0100)}), 3, untouched, untouched},
      {"_dmodf, integer part into program memory", 0xFF57, Join({Ptr(X, 0x0200), Ptr(X, 0x0100), Ptr(C, 0x0050)}), 3,
       "BFE0000000000000", untouched},
      {"_dfrexp, mantissa past XDATA", 0xFF58, Join({Ptr(X, 0xFFF9), Ptr(X, 0x0100), Ptr(D, 0x50)}), 3, untouched,
       "0002000000000000"},
      {"_dcmp, second operand past XDATA", 0xFF80, Join({Ptr(X, 0x0100), Ptr(X, 0xFFF8)}), 3, untouched, untouched},
      {"_d2f from past XDATA", 0xFFC0, Join({Ptr(X, 0x0200), Ptr(X, 0xFFF8)}), 3, untouched, untouched},
      {"_l2d into program memory", 0xFFC3, Join({Ptr(C, 0x0200), {0, 0, 0, 1}}), 3, untouched, untouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CardOsFixture f;
    const Bytes minusThreePointFive = HexBytes("C00C000000000000");  // -3.5: fraction -0.5, exponent 2
    std::copy(minusThreePointFive.begin(), minusThreePointFive.end(), f.machine->XDATA.begin() + 0x0100);
    // R7 is preset to 0x77, so the expected 3 shows that a stopped call still sets R7.
    f.record.R[7] = 0x77;
    EXPECT_EQ(f.Call(row.address, row.slots), row.r7);
    EXPECT_EQ(HexAt(f.machine->XDATA, 0x0200, 8), row.result);
    EXPECT_EQ(HexAt(f.machine->DATA, 0x50, 8), row.secondResult);
    // CODE at 0x0200 stays zero, so the rows whose result pointer names program memory wrote
    // nothing there.
    EXPECT_EQ(HexAt(f.machine->CODE, 0x0200, 8), untouched);
    EXPECT_TRUE(f.host.lines.empty());
  }
}

TEST(FloatAndDoubleCalls, DivisionRefusedUnderUnmaskedExceptionsAnswersTwoAndWritesNothing) {
  CardOsFixture f;
  const Bytes one = HexBytes("3FF0000000000000");
  std::copy(one.begin(), one.end(), f.machine->XDATA.begin() + 0x0100);
  // feenableexcept unmasks the division-by-zero exception for this one call, which still returns,
  // with status 2.
  feenableexcept(FE_DIVBYZERO);
  // The second operand pointer names XDATA 0x0300, which stays zero, so this computes 1 / 0.
  const uint8_t status = f.Call(0xFF53, Join({Ptr(X, 0x0200), Ptr(X, 0x0100), Ptr(X, 0x0300)}));  // 1 / 0
  // Masks every exception again and clears the flags before any check can fail, so later tests run
  // with the default floating-point state.
  fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(status, 2);
  // The result at XDATA 0x0200 stays zero, so the call wrote nothing.
  EXPECT_EQ(HexAt(f.machine->XDATA, 0x0200, 8), "0000000000000000");
  EXPECT_TRUE(f.host.lines.empty());
}

}  // namespace
