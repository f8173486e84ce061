// Typed values: what the entry keeps while typing and the bytes each kind gives.
#include "dialogs/typed_value.h"

#include <gtest/gtest.h>

namespace benchcore::dialogs {
namespace {

using Bytes = std::vector<uint8_t>;

// Integer kinds keep digits only, so signs and separators go. Real kinds keep digits and the first
// point, and filtering stops at a second point, so "..5" keeps just ".". Strings pass unchanged,
// and the unknown kind 42 is filtered like an integer.
TEST(TypedValue, FilterKeepsWhatEachKindAccepts) {
  struct Case {
    int kind;
    std::string typed;
    std::string kept;
  } cases[] = {
      {kTypedByte, "12a3", "123"},        {kTypedWord, "4 6,6-0", "4660"},
      {kTypedDword, "-1", "1"},            {kTypedDouble, "1.5.3", "1.5"},
      {kTypedFloat, "a1b.2c", "1.2"},      {kTypedFloat, "..5", "."},
      {kTypedString, "Ab 1.-", "Ab 1.-"}, {42, "x7y", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterTypedText(c.kind, c.typed), c.kept) << c.kind << " " << c.typed;
}

// Integer texts are reduced modulo 2^32 and then cut to their size: "300" gives 300 mod 256 = 44 =
// 0x2C. An empty text gives zero bytes of the kind's size. Kind 0 gives no bytes.
TEST(TypedValue, ConversionsGiveLittleEndianBytesOfTheirSize) {
  struct Case {
    int kind;
    std::string text;
    Bytes bytes;
  } cases[] = {
      {kTypedByte, "300", {0x2C}},
      {kTypedWord, "4660", {0x34, 0x12}},
      {kTypedWord, "70000", {0x70, 0x11}},  // 70000 mod 65536 = 4464
      {kTypedDword, "1", {0x01, 0x00, 0x00, 0x00}},
      {kTypedDword, "4294967297", {0x01, 0x00, 0x00, 0x00}},  // past 2^32: modulo
      {kTypedDword, "99999999999999999999", {0xFF, 0xFF, 0x0F, 0x63}},  // mod 2^32 = 0x630FFFFF
      {kTypedFloat, "1.5", {0x00, 0x00, 0xC0, 0x3F}},
      {kTypedDouble, "1.5", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {kTypedDouble, ".5", {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {kTypedFloat, "", {0, 0, 0, 0}},
      {kTypedByte, "", {0x00}},
      {kTypedString, "ABC", {0x41, 0x42, 0x43}},
      {kTypedString, "中", {0xD6, 0xD0}},  // GBK
      {kTypedString, "", {}},
      {0, "12", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertTypedValue(c.kind, c.text), c.bytes) << c.kind << " " << c.text;
}

// The 512-byte limit applies to the text for every kind, so 513 digits are refused even for a
// BYTE.
TEST(TypedValue, TextsLongerThan512BytesAreRefused) {
  EXPECT_EQ(ConvertTypedValue(kTypedString, std::string(512, 'x'))->size(), 512u);
  EXPECT_EQ(ConvertTypedValue(kTypedString, std::string(513, 'x')), std::nullopt);
  EXPECT_EQ(ConvertTypedValue(kTypedByte, std::string(513, '1')), std::nullopt);
}

TEST(TypedValue, TitlesNameTheKind) {
  EXPECT_EQ(TypedValueTitle(kTypedByte), "Insert BYTE   (Decimal)");
  EXPECT_EQ(TypedValueTitle(kTypedDword), "Insert DWORD (Decimal)");
  // Kind 2 has no title of its own and gets the edit caption.
  EXPECT_EQ(TypedValueTitle(2), "Instant Edit");
}

}  // namespace
}  // namespace benchcore::dialogs
