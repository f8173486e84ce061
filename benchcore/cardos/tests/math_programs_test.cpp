// SDCC-built token programs that compute with the card OS's float and double calls
// through the SDK: every call once against the host's own results, and the float calls
// against SDCC's own software float run on the reference 8051 (ucsim's s51).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "program_image.h"
#include "s51_reference.h"
#include "token_run.h"

namespace {

using cardos_test::Bytes;
using cardos_test::ProgramPath;
using cardos_test::TokenRun;

// IEEE 754 bytes: big-endian as the card OS keeps them, little-endian as SDCC does.
template <typename T>
Bytes BigEndian(T value) {
  const auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(value);
  Bytes bytes(sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * (sizeof(T) - 1 - i)));
  return bytes;
}
Bytes LittleEndian(float value) {
  Bytes bytes = BigEndian(value);
  return Bytes(bytes.rbegin(), bytes.rend());
}
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

const std::function<double(double)> kFunctions[16] = {
    [](double x) { return std::sin(x); },  [](double x) { return std::cos(x); },
    [](double x) { return std::tan(x); },  [](double x) { return std::asin(x); },
    [](double x) { return std::acos(x); }, [](double x) { return std::atan(x); },
    [](double x) { return std::sinh(x); }, [](double x) { return std::cosh(x); },
    [](double x) { return std::tanh(x); }, [](double x) { return std::ceil(x); },
    [](double x) { return std::floor(x); }, [](double x) { return std::fabs(x); },
    [](double x) { return std::exp(x); },  [](double x) { return std::log(x); },
    [](double x) { return std::log10(x); }, [](double x) { return std::sqrt(x); },
};

TEST(TokenPrograms, EveryFloatAndDoubleCallFromAnSdccProgram) {
  TokenRun t("math_program");
  const CardProgramRun run = t.Run();
  ASSERT_TRUE(run.exited) << "no _exit after " << run.instructions << " instructions";
  EXPECT_TRUE(t.host.lines.empty());
  EXPECT_EQ(t.Xdata(0x0600, 30), Bytes(30, 0));  // every double call and conversion succeeded

  const double a = 2.5;
  const double b = 0.75;
  Bytes doubles;
  for (double value : {a + b, a - b, a * b, a / b, std::atan2(a, b), std::fmod(a, b), std::pow(a, b)}) {
    Append(doubles, BigEndian(value));
  }
  Append(doubles, BigEndian(-0.5));  // modf(-3.5)
  Append(doubles, BigEndian(-3.0));
  Append(doubles, BigEndian(0.5));   // frexp(8) = 0.5 x 2^4
  Append(doubles, BigEndian(0.75));  // ldexp(3, -2)
  for (const auto& function : kFunctions) Append(doubles, BigEndian(function(0.5)));
  EXPECT_EQ(t.Xdata(0x0400, doubles.size()), doubles);
  EXPECT_EQ(t.Xdata(0x0500, 2), (Bytes{0x00, 0x04}));
  EXPECT_EQ(t.Xdata(0x0502, 3), (Bytes{0x01, 0xFF, 0x00}));

  EXPECT_EQ(t.Xdata(0x0510, 4), (Bytes{0x3D, 0xCC, 0xCC, 0xCD}));  // _d2f(0.1)
  EXPECT_EQ(t.Xdata(0x0514, 8), BigEndian(static_cast<double>(0.1f)));
  EXPECT_EQ(t.Xdata(0x051C, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));  // _d2l(-2.75)
  EXPECT_EQ(t.Xdata(0x0520, 8), BigEndian(-100000.0));

  Bytes floats;
  const float fa = 2.5f;
  const float fb = 0.75f;
  for (double value : {std::atan2(double{fa}, double{fb}), std::fmod(double{fa}, double{fb}),
                       std::pow(double{fa}, double{fb})}) {
    Append(floats, LittleEndian(static_cast<float>(value)));
  }
  for (const auto& function : kFunctions) Append(floats, LittleEndian(static_cast<float>(function(0.5))));
  EXPECT_EQ(t.Xdata(0x0540, floats.size()), floats);
}

constexpr size_t kPairs = 12;
constexpr size_t kPairResultSize = 29;

// What IEEE 754 single precision gives for the program's operand pairs, in the layout of
// its results: a + b, a - b, a x b, a / b, the comparison, fabs, floor and ceil of a.
Bytes SinglePrecisionResults(const std::array<float, 2 * kPairs>& operands) {
  Bytes expected;
  for (size_t i = 0; i < kPairs; ++i) {
    const float a = operands[2 * i];
    const float b = operands[2 * i + 1];
    for (float value : {a + b, a - b, a * b, a / b}) Append(expected, LittleEndian(value));
    expected.push_back(a > b ? 0x01 : (a < b ? 0xFF : 0x00));
    for (float value : {std::fabs(a), std::floor(a), std::ceil(a)}) Append(expected, LittleEndian(value));
  }
  return expected;
}

TEST(TokenPrograms, CardOsFloatCallsGiveTheBytesOfSdccsOwnFloat) {
  const std::string map = ProgramPath("float_agreement", ".map");
  const std::optional<uint16_t> operandsAddress = sim51test::MapSymbol(map, "_operands");
  const std::optional<uint16_t> done = sim51test::MapSymbol(map, "kv_done");
  ASSERT_TRUE(operandsAddress && done);

  // The card-OS calls, on the card OS: any input selects them.
  TokenRun t("float_agreement");
  ASSERT_EQ(t.os.WriteInputBlock(Bytes{1}), KV520::VFS_OK);
  const CardProgramRun run = t.Run();
  ASSERT_TRUE(run.exited) << "no _exit after " << run.instructions << " instructions";
  const Bytes withCardOs = t.Xdata(0x0400, kPairs * kPairResultSize);

  // SDCC's float library takes its second operand from a stack in internal memory, so it
  // runs on the reference 8051, whose XDATA starts zeroed: no input.
  const sim51test::S51State reference = sim51test::RunS51(KV_S51_PATH, ProgramPath("float_agreement", ".ihx"), *done);
  ASSERT_EQ(reference.error, "");
  const Bytes withSdccFloat(reference.xram.begin() + 0x0400,
                            reference.xram.begin() + 0x0400 + static_cast<std::ptrdiff_t>(kPairs * kPairResultSize));
  EXPECT_EQ(withCardOs, withSdccFloat);

  // Both are the single-precision results of the operands as the program holds them.
  std::array<float, 2 * kPairs> operands{};
  for (size_t i = 0; i < operands.size(); ++i) {
    uint32_t bits = 0;
    for (int byte = 3; byte >= 0; --byte) bits = bits << 8 | t.machine->CODE[*operandsAddress + 4 * i + byte];
    operands[i] = std::bit_cast<float>(bits);
  }
  EXPECT_EQ(withCardOs, SinglePrecisionResults(operands));
}

}  // namespace
