// The typed-value conversions of the quick-edit dialog, also under a locale whose decimal
// separator is a comma (the kit's numbers always use a point).
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tokenforge/pages/fast_input_data.h"

namespace kv::tokenforge {
namespace {

// Copies only the first Length() bytes of Value(), so each check sees just the bytes a write would
// use and not the rest of the buffer.
std::vector<uint8_t> Bytes(const FastInputData& data) {
  return std::vector<uint8_t>(data.Value().begin(), data.Value().begin() + data.Length());
}

struct ParseCase {
  int type;
  const char* text;
  std::vector<uint8_t> bytes;
};

// Parsing skips leading spaces and stops at the first character it cannot use: "  12abc" gives 12
// and "abc" gives 0. Values wrap to the type's width, so -1 as a byte is FF. Out-of-range 32-bit
// values are clamped, and an unknown type (7) yields no bytes at all.
const ParseCase kParseCases[] = {
    {kTypeByte, "200", {0xC8}},
    {kTypeByte, "-1", {0xFF}},
    {kTypeByte, "  12abc", {0x0C}},
    {kTypeByte, "abc", {0x00}},
    {kTypeInt, "300", {0x2C, 0x01}},
    {kTypeInt, "-2", {0xFE, 0xFF}},
    {kTypeWord, "65535", {0xFF, 0xFF}},
    {kTypeLong, "-2147483648", {0x00, 0x00, 0x00, 0x80}},
    {kTypeDword, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
    {kTypeDword, "99999999999", {0xFF, 0xFF, 0xFF, 0xFF}},       // held at the 32-bit limit
    {kTypeLong, "-99999999999", {0x00, 0x00, 0x00, 0x80}},
    {kTypeDouble, "1.5", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},
    {kTypeDouble, " -2.5e1x", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0xC0}},
    {kTypeDouble, "1,5", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},  // the comma ends the number
    {kTypeDouble, "x", {0, 0, 0, 0, 0, 0, 0, 0}},
    {kTypeChar, "A", {0x41}},
    {7, "12", {}},
};

struct FormatCase {
  std::vector<uint8_t> bytes;
  int type;
  const char* text;
};

// Formatting reads only as many leading bytes as the type needs. 2C 01 as a byte is 0x2C = 44, and
// a zero char shows the "' null '" text. An unknown type (9) gives an empty string.
const FormatCase kFormatCases[] = {
    {{0x2C, 0x01}, kTypeByte, "44"},
    {{0xFE, 0xFF}, kTypeInt, "-2"},
    {{0xFE, 0xFF}, kTypeWord, "65534"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, kTypeLong, "-1"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, kTypeDword, "4294967295"},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}, kTypeDouble, "1.500000"},
    {{0x41}, kTypeChar, "A"},
    {{0x00}, kTypeChar, "' null '"},
    {{0x41}, 9, ""},
};

// Both tests share these tables, so every expected text and byte must hold in the C locale and in
// the comma locale alike. Each parse case builds a fresh, empty object so no earlier case's bytes
// remain.
void ExpectConversions() {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
    FastInputData data(0, nullptr);
    data.ParseValue(c.type, c.text);
    EXPECT_EQ(Bytes(data), c.bytes);
  }
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FastInputData::FormatValue(static_cast<int>(c.bytes.size()), c.bytes.data(), c.type), c.text);
  }
}

TEST(FastInputData, ConvertsEachTypeToLittleEndianBytesAndBack) { ExpectConversions(); }

// Builds a German locale into a temporary folder when the system has none.
class CommaLocale : public ::testing::Test {
 protected:
  // Uses an installed de_DE.UTF-8 if setlocale accepts it. Otherwise it compiles one with
  // localedef into a per-process temporary folder and points LOCPATH there. An exit status of 0 or
  // 1 counts as built.
  void SetUp() override {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
    folder_ = std::filesystem::temp_directory_path() / ("kv-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::string command = "localedef -i de_DE -f UTF-8 " + (folder_ / "de_DE.UTF-8").string() + " 2>/dev/null";
    if (std::system(command.c_str()) > 1) GTEST_SKIP() << "no German locale can be built here";
    ::setenv("LOCPATH", folder_.c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "the German locale does not load";
  }
  // Restoring the "C" numeric locale and clearing LOCPATH keeps the comma separator from reaching
  // later tests. The folder is removed only when SetUp created it.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(CommaLocale, ReadsAndWritesADecimalPoint) {
  // Confirms the switch really took effect, so the conversions below run with a comma as the
  // decimal separator.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  ExpectConversions();
}

TEST(FastInputData, TypeClicksReinterpretTheTextAndOkTakesTheChosenType) {
  const uint8_t given[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  FastInputData dialog(10, given);
  EXPECT_EQ(dialog.Length(), 8);  // at most eight bytes are taken
  EXPECT_EQ(dialog.Text(), kFastInputPlaceholder);

  dialog.OnTypeClicked(kTypeInt);  // the placeholder reads as 0
  EXPECT_EQ(dialog.Text(), "0");
  // 300 read as a byte keeps its low byte 0x2C, shown as 44. Clicking int afterwards re-reads that
  // 44 rather than the earlier 300, so the narrowing sticks.
  dialog.SetText("300");
  dialog.OnTypeClicked(kTypeByte);
  EXPECT_EQ(dialog.Text(), "44");
  dialog.OnTypeClicked(kTypeInt);
  EXPECT_EQ(dialog.Text(), "44");

  dialog.SetText("300");
  // OK parses the text with the last type clicked, here int, giving 300 as the little-endian bytes
  // 2C 01.
  dialog.OnOk();
  EXPECT_EQ(Bytes(dialog), (std::vector<uint8_t>{0x2C, 0x01}));

  dialog.SetText("");
  dialog.OnOk();  // an empty text zeroes the bytes and gives nothing to write
  EXPECT_EQ(dialog.Length(), 0);
  EXPECT_EQ(dialog.Value()[0], 0);
}

TEST(FastInputData, PlaceholderGoesOnFocusAndOk) {
  const uint8_t given[] = {0x7F};
  FastInputData focused(1, given);
  // Focusing the value edit removes the placeholder, so typing starts from an empty text.
  focused.OnValueFocus();
  EXPECT_EQ(focused.Text(), "");

  FastInputData untouched(1, given);
  untouched.OnOk();  // OK on the placeholder: an empty value, nothing written
  EXPECT_EQ(untouched.Length(), 0);
}

}  // namespace
}  // namespace kv::tokenforge
