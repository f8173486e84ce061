#include "platform/text_codec.h"

#include <gtest/gtest.h>

using kv::platform::GbkToUtf8;
using kv::platform::Utf8ToGbk;

TEST(TextCodec, ConvertsBothWays) {
  // "操作成功" in GBK is B2 D9 D7 F7 B3 C9 B9 A6.
  const std::string gbk = "\xB2\xD9\xD7\xF7\xB3\xC9\xB9\xA6";
  EXPECT_EQ(GbkToUtf8(gbk), "操作成功");
  EXPECT_EQ(Utf8ToGbk("操作成功"), gbk);
  EXPECT_EQ(GbkToUtf8("ASCII 123"), "ASCII 123");
}

TEST(TextCodec, BadInputIsReplacedOrRefused) {
  // A lone lead byte at the end and an invalid pair become replacement characters.
  EXPECT_EQ(GbkToUtf8("a\xB2"), "a\xEF\xBF\xBD");
  EXPECT_FALSE(Utf8ToGbk("\xFF\xFE").has_value());
  EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80").has_value());  // an emoji has no GBK form
  EXPECT_FALSE(Utf8ToGbk("a\xE4\xB8").has_value());          // a sequence cut off at the end
}

TEST(TextCodec, Utf16RoundTripAndReplacement) {
  const std::string gbk = "\xB2\xD9\xD7\xF7";  // 操作
  EXPECT_EQ(kv::platform::GbkToUtf16(gbk), u"操作");
  EXPECT_EQ(kv::platform::Utf16ToGbk(u"操作"), gbk);
  // An emoji (a surrogate pair) is one unconvertible character, a lone surrogate another.
  EXPECT_EQ(kv::platform::Utf16ToGbk(u"a\U0001F600b"), "a?b");
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(kv::platform::Utf16ToGbk(std::u16string_view(lone, 3)), "x?y");
  EXPECT_EQ(kv::platform::GbkToUtf16("a\xB2"), u"a\uFFFD");
}

TEST(TextCodec, StrictUtf16RefusesWhatGbkCannotHold) {
  EXPECT_EQ(kv::platform::Utf16ToGbkStrict(u"操作 ok"), "\xB2\xD9\xD7\xF7 ok");
  EXPECT_EQ(kv::platform::Utf16ToGbkStrict(u""), "");
  // An emoji, Hangul, a combining mark, a lone low surrogate, a high one at the end.
  const char16_t low[] = {u'x', 0xDC00, u'y'}, high[] = {u'x', 0xD800};
  for (const std::u16string_view text : {std::u16string_view(u"a\U0001F600"), std::u16string_view(u"\uD55C"),
                                         std::u16string_view(u"e\u0301"), std::u16string_view(low, 3),
                                         std::u16string_view(high, 2)})
    EXPECT_FALSE(kv::platform::Utf16ToGbkStrict(text).has_value());
}
