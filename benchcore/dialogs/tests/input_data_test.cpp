// The data dialog's length field and data files.
#include "dialogs/input_data.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "platform/testing/temp_dir.h"

namespace benchcore::dialogs {
namespace {

TEST(InputData, LengthFieldKeepsDigitsAndRefusesAbove256) {
  // Non-digits are dropped ("1a2" becomes "12"); "0" gives length 0; values above 256, including
  // ones too large for an int, keep their text but give no length and set outOfRange; empty or
  // all-letter input gives nothing without an error.
  struct Case {
    std::string typed;
    std::string text;
    std::optional<int> length;
    bool outOfRange;
  } cases[] = {
      {"1a2", "12", 12, false},   {"0", "0", 0, false},        {"256", "256", 256, false},
      {"300", "300", std::nullopt, true}, {"99999999999", "99999999999", std::nullopt, true},
      {"", "", std::nullopt, false},      {"abc", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const LengthEdit edit = EditLength(c.typed);
    EXPECT_EQ(edit.text, c.text) << c.typed;
    // textChanged is set exactly when filtering altered what was typed.
    EXPECT_EQ(edit.textChanged, c.text != c.typed) << c.typed;
    EXPECT_EQ(edit.length, c.length) << c.typed;
    EXPECT_EQ(edit.outOfRange, c.outOfRange) << c.typed;
  }
  // The message is compared byte for byte, including its trailing space.
  EXPECT_EQ(LengthRangeMessage(), "the data length out of range ( 1 , 256 ) ");
}

TEST(InputData, LoadFillsAtMostTheLengthAndKeepsTheRest) {
  kv::platform::testing::TempDir dir;
  const auto file = dir.Path() / "ten.bin";
  std::ofstream(file, std::ios::binary) << "0123456789";
  std::array<uint8_t, 16> buffer;

  // Filling with 0xEE before each load shows which bytes the load left untouched.
  buffer.fill(0xEE);
  ASSERT_TRUE(LoadDataFile(file, buffer, 4));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "0123");
  EXPECT_EQ(buffer[4], 0xEE);

  buffer.fill(0xEE);
  // A length past the file's 10 bytes still succeeds; bytes 10 to 15 are not zeroed.
  ASSERT_TRUE(LoadDataFile(file, buffer, 16));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "0123456789");
  for (size_t i = 10; i < 16; ++i) EXPECT_EQ(buffer[i], 0xEE);

  EXPECT_FALSE(LoadDataFile(dir.Path() / "missing", buffer, 4));
}

TEST(InputData, SaveWritesExactlyTheBytes) {
  kv::platform::testing::TempDir dir;
  const auto file = dir.Path() / "out.bin";
  // Older, longer content must be replaced entirely, not overwritten in place.
  std::ofstream(file) << "old and longer content";
  const uint8_t bytes[] = {0x00, 0x41, 0xFF};
  ASSERT_TRUE(SaveDataFile(file, bytes));
  std::ifstream in(file, std::ios::binary);
  // The expected string is built with length 3, so the 0x00 byte is kept and compared.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x00\x41\xFF", 3));
  // A missing parent folder makes the save fail; it is not created.
  EXPECT_FALSE(SaveDataFile(dir.Path() / "no-folder" / "x.bin", bytes));
}

}  // namespace
}  // namespace benchcore::dialogs
