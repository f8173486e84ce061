// The texts of the hardware information page.
#include <gtest/gtest.h>

#include "tokenforge/pages/hardware_info_logic.h"

namespace kv::tokenforge {
namespace {

TEST(HardwareFormats, ShowEachValueAsThePageDoes) {
  EXPECT_EQ(FormatSerialNumber({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}), "0123456789ABCDEF");
  EXPECT_EQ(FormatCosVersion(0x0203), "2.03");
  // The high byte is the major number and the low byte the two-digit minor: 0x0A0C gives 10 and
  // 12.
  EXPECT_EQ(FormatCosVersion(0x0A0C), "10.12");
  EXPECT_EQ(FormatManufactureDate({12, 3, 5, 14, 7, 9}), "12-03-05 14:07:09");
  // Usable space is divided by 1024 and truncated: 61988 / 1024 = 60.5 shows as 60K, and 1023
  // shows as 0K.
  EXPECT_EQ(FormatUsableSpace(61988), "60K");
  EXPECT_EQ(FormatUsableSpace(1023), "0K");
  EXPECT_EQ(FormatCustomerNumber(0xBEEF), "0000BEEF");
  EXPECT_EQ(FormatAtr({0x3B, 0x9F, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFF}),
            "3B9F000102030405060708090A0B0CFF");

  std::array<uint8_t, 36> time{};
  // Each of the nine values sits in the low byte of a four-byte field. The order is seconds,
  // minutes, hours, day, zero-based month, and years since 1900, as in struct tm, so month 2 is
  // March and 112 is 2012.
  const int fields[9] = {9, 7, 14, 5, 2, 112, 1, 64, 0};  // 2012-03-05 14:07:09
  for (int i = 0; i < 9; ++i) time[4 * i] = static_cast<uint8_t>(fields[i]);
  EXPECT_EQ(FormatTokenTime(time), "2012-03-05 14:07:09");
}

}  // namespace
}  // namespace kv::tokenforge
