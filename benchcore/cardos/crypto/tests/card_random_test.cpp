// Random bytes for _rand: from the source the host supplies, never made up.
#include <gtest/gtest.h>

#include <array>

#include "cardos_crypto/card_random.h"

namespace {

TEST(CardRandom, BytesComeFromTheSource) {
  uint8_t next = 0x40;
  const RandomByteSource counting = [&](std::span<uint8_t> out) {
    for (uint8_t& byte : out) byte = next++;
    return true;
  };
  std::array<uint8_t, 5> out{};
  ASSERT_EQ(CardRandBytes(counting, out), KV520::VFS_OK);
  EXPECT_EQ(out, (std::array<uint8_t, 5>{0x40, 0x41, 0x42, 0x43, 0x44}));
  EXPECT_EQ(CardRandBytes(counting, std::span<uint8_t>()), KV520::VFS_OK);
}

TEST(CardRandom, FailingOrMissingSourceWritesNothing) {
  const RandomByteSource failing = [](std::span<uint8_t> out) {
    if (!out.empty()) out[0] = 0x99;  // a partial fill must not leak out
    return false;
  };
  std::array<uint8_t, 4> out{1, 2, 3, 4};
  EXPECT_EQ(CardRandBytes(failing, out), KV520::VFS_E_UNKNOWN);
  EXPECT_EQ(CardRandBytes(RandomByteSource(), out), KV520::VFS_E_UNKNOWN);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST(CardRandom, OpenSslSourceGivesFreshBytesEachCall) {
  // Unlike a generator seeded with the time, two calls in the same second differ.
  std::array<uint8_t, 32> first{};
  std::array<uint8_t, 32> second{};
  ASSERT_EQ(CardRandBytes(OpenSslRandomBytes, first), KV520::VFS_OK);
  ASSERT_EQ(CardRandBytes(OpenSslRandomBytes, second), KV520::VFS_OK);
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<uint8_t, 32>{}));
}

}  // namespace
