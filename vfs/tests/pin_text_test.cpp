// PIN texts as the GBK bytes a token compares, and PIN lengths counted in those bytes.
#include "vfs/pin_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PinText, IsItsGbkBytes) {
  struct Case {
    const char* text;
    std::string gbk;
  };
  const Case cases[] = {
      {"", ""},
      {"40961375", "40961375"},
      {"口令", "\xBF\xDA\xC1\xEE"},
      {"ab密9", "ab\xC3\xDC" "9"},
      {"x\xF0\x9F\x98\x80y", "x?y"},    // an emoji GBK lacks
      {"x\x80y", "x?y"},                // a byte that starts no character
      {"x\xE5\xAF", "x?"},              // a character cut short at the end
  };
  for (const Case& c : cases) EXPECT_EQ(KV520::PinTextToGbk(c.text), c.gbk) << c.text;
}

TEST(PinText, LengthsCountGbkBytesAndNeverSplitACharacter) {
  EXPECT_EQ(KV520::CutPinText("123456789", 8), "12345678");
  EXPECT_EQ(KV520::CutPinText("1234567口", 8), "1234567");  // 口 needs two bytes, one is left
  EXPECT_EQ(KV520::CutPinText("123456口", 8), "123456口");
  EXPECT_EQ(KV520::CutPinText(std::string(12, 'a') + "口令口令口令口令", 24), std::string(12, 'a') + "口令口令口令");
  EXPECT_EQ(KV520::CutPinText("口令", 0), "");

  EXPECT_EQ(KV520::PinTextBytes("1234567口", 8), (Bytes{'1', '2', '3', '4', '5', '6', '7', 0}));
  EXPECT_EQ(KV520::PinTextBytes("口令", 8), (Bytes{0xBF, 0xDA, 0xC1, 0xEE, 0, 0, 0, 0}));
  EXPECT_EQ(KV520::PinTextBytes("", 3), (Bytes{0, 0, 0}));
  const Bytes twelve = KV520::PinTextBytes("口令口令口令口令口令口令口", 24);  // 13 characters
  ASSERT_EQ(twelve.size(), 24u);
  EXPECT_EQ(twelve, KV520::PinTextBytes("口令口令口令口令口令口令", 24));
  EXPECT_NE(twelve[23], 0);
}

}  // namespace
