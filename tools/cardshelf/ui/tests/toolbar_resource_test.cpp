// Toolbar descriptions: the image manager's toolbar reads back, and malformed ones are
// refused with a reason instead of being read past their end.
#include <gtest/gtest.h>

#include "ui/toolbar_resource.h"

namespace kv::ui {
namespace {

TEST(ToolbarResource, TwentyOneItemsWithSixSeparatorsRoundTrip) {
  const ToolbarResource toolbar{32, 31,
                                {57600, 57601, 57603, 0, 32776, 0, 57634, 57637, 32788, 0, 32789, 32790, 0, 32791,
                                 32792, 0, 32786, 57664, 32773, 0, 32774}};
  const std::vector<uint8_t> bytes = BuildToolbarResource(toolbar);
  // The buffer is an 8-byte header plus 2 bytes per item, so 21 items give 8 + 42 = 50 bytes.
  ASSERT_EQ(bytes.size(), 8u + 2 * 21);
  // Words are stored low byte first, so byte 0 holds the version 1 and byte 2 holds the width 32.
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[2], 32);
  const auto parsed = ParseToolbarResource(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->width, 32);
  EXPECT_EQ(parsed->height, 31);
  // The round trip keeps the zero separators in their original places, not just the nonzero IDs.
  EXPECT_EQ(parsed->commandIds, toolbar.commandIds);
  // ImageCount counts only nonzero IDs: 21 items minus 6 zeros leaves 15.
  EXPECT_EQ(parsed->ImageCount(), 15);
}

// Each case must fail and leave an error text that contains the expected phrase; only a substring
// is checked, so the rest of the message can change.
TEST(ToolbarResource, MalformedDescriptionsAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // In "truncated IDs", a count of 3 needs 14 bytes but only 13 are given, so (13 - 8) / 2 = 2
  // items are reported. In "huge count", 0xFFFF items are announced with no ID bytes behind them.
  const Case cases[] = {
      {"empty", {}, "shorter than its 8-byte header"},
      {"short header", {1, 0, 16, 0, 15}, "shorter than its 8-byte header"},
      {"version 2", {2, 0, 16, 0, 15, 0, 0, 0}, "version 2"},
      {"zero width", {1, 0, 0, 0, 15, 0, 0, 0}, "image size of 0 x 15"},
      {"truncated IDs", {1, 0, 16, 0, 15, 0, 3, 0, 1, 0, 2, 0, 3}, "announces 3 items but holds 2"},
      {"huge count", {1, 0, 16, 0, 15, 0, 0xFF, 0xFF}, "announces 65535 items"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseToolbarResource(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// A count of 0 is valid and gives an empty ID list. Bytes after the announced items are ignored.
TEST(ToolbarResource, EmptyToolbarAndTrailingBytesAreAccepted) {
  const auto none = ParseToolbarResource(std::vector<uint8_t>{1, 0, 16, 0, 15, 0, 0, 0});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->ImageCount(), 0);
  // The count is 1, the single ID is 7, and the two trailing 9s are never read.
  const auto extra = ParseToolbarResource(std::vector<uint8_t>{1, 0, 16, 0, 15, 0, 1, 0, 7, 0, 9, 9});
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->commandIds, std::vector<unsigned>{7});
}

}  // namespace
}  // namespace kv::ui
