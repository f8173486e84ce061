// Secret texts keep their value and clear their buffer when they change or are wiped.
#include "tokenforge/secret_text.h"

#include <gtest/gtest.h>

namespace kv::tokenforge {
namespace {

TEST(SecretText, WipeOverwritesTheBytesInPlace) {
  SecretText secret("409613754096137540961375");
  const char* buffer = secret.View().data();
  secret.Wipe();
  EXPECT_TRUE(secret.Empty());
  // The buffer stays allocated by the text, so reading it is defined: all zero now.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

TEST(SecretText, AssignAndCopyKeepTheValue) {
  SecretText secret;
  secret.Assign("12345");
  SecretText copy = secret;
  secret.Assign("abc");
  EXPECT_EQ(secret.View(), "abc");
  EXPECT_EQ(copy.View(), "12345");
}

}  // namespace
}  // namespace kv::tokenforge
