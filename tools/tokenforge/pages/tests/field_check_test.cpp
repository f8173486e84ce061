// The number fields' check: the download size, the run's input length, the retry count.
#include <gtest/gtest.h>

#include "tokenforge/pages/field_check.h"

namespace kv::tokenforge {
namespace {

TEST(FieldCheck, AcceptsDecimalNumbersUpToTheMaximum) {
  uint32_t value = 7;
  EXPECT_TRUE(ParseDecimalField("0", 256, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(ParseDecimalField(" 256 ", 256, &value));
  EXPECT_EQ(value, 256u);
  EXPECT_TRUE(ParseDecimalField("65535", 65535, &value));
  EXPECT_EQ(value, 65535u);
  for (const char* refused : {"257", "300", "", " ", "-1", "12a", "1.5", "99999999999999999999"})
    EXPECT_FALSE(ParseDecimalField(refused, 256, &value)) << refused;
  EXPECT_EQ(value, 65535u);  // a refused text leaves the value alone
  EXPECT_EQ(RangeMessage(255), "请输入一个在 0 和 255 之间的整数。");
}

}  // namespace
}  // namespace kv::tokenforge
