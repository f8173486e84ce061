// The raw public-key operation and the built-in key: it matches the kit's key file, and
// the token's private transform comes back through it.
#include "internal/channel_key.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "emulator/token_private_key.h"

namespace {

using kv::devlib::kRsaPublicKey;
using kv::devlib::RsaPublicBlock;

TEST(BuiltinPublicKey, IsThePublicHalfOfTheKitsKeyFile) {
  const auto key = kv::emulator::TokenPrivateKey::Load(KV_TOKEN_KEY_FILE);
  EXPECT_EQ(kRsaPublicKey.bits, 512u);
  ASSERT_EQ(key.ModulusBytes(), 64u);
  const auto n = key.Modulus();
  EXPECT_EQ(std::memcmp(kRsaPublicKey.modulus + 64, n.data(), 64), 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(kRsaPublicKey.modulus[i], 0);
  const auto e = key.PublicExponent();
  EXPECT_EQ(std::memcmp(kRsaPublicKey.exponent + 128 - e.size(), e.data(), e.size()), 0);
}

TEST(RsaPublicBlock, SmallValuesAndTheModulusBound) {
  uint8_t in[64] = {}, out[64];
  uint32_t length = 0;
  ASSERT_TRUE(RsaPublicBlock(out, &length, in, 64, kRsaPublicKey));  // 0^e = 0
  EXPECT_EQ(length, 64u);
  for (uint8_t b : out) EXPECT_EQ(b, 0);
  in[63] = 1;
  ASSERT_TRUE(RsaPublicBlock(out, &length, in, 64, kRsaPublicKey));  // 1^e = 1, in the last byte
  EXPECT_EQ(out[63], 1);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(out[i], 0);

  // m = n and m = all ones are not below n: failure, output untouched.
  uint8_t marker[64];
  std::memset(marker, 0x5A, 64);
  std::memcpy(in, kRsaPublicKey.modulus + 64, 64);
  std::memcpy(out, marker, 64);
  length = 7;
  EXPECT_FALSE(RsaPublicBlock(out, &length, in, 64, kRsaPublicKey));
  std::memset(in, 0xFF, 64);
  EXPECT_FALSE(RsaPublicBlock(out, &length, in, 64, kRsaPublicKey));
  EXPECT_EQ(std::memcmp(out, marker, 64), 0);
  EXPECT_EQ(length, 7u);
}

TEST(RsaPublicBlock, OnlyTheLast132InputBytesCount) {
  uint8_t longInput[140] = {}, out[64], reference[64];
  uint32_t length = 0;
  longInput[139] = 2;
  ASSERT_TRUE(RsaPublicBlock(reference, &length, longInput + 76, 64, kRsaPublicKey));
  std::memset(longInput, 0xEE, 8);  // beyond the 132 significant bytes
  ASSERT_TRUE(RsaPublicBlock(out, &length, longInput, sizeof longInput, kRsaPublicKey));
  EXPECT_EQ(std::memcmp(out, reference, 64), 0);
  // A short input is a small number.
  const uint8_t two = 2;
  ASSERT_TRUE(RsaPublicBlock(out, &length, &two, 1, kRsaPublicKey));
  EXPECT_EQ(std::memcmp(out, reference, 64), 0);
}

TEST(RsaPublicBlock, RecoversWhatThePrivateKeyTransformed) {
  const auto key = kv::emulator::TokenPrivateKey::Load(KV_TOKEN_KEY_FILE);
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> block(64);
    do {
      for (auto& b : block) b = static_cast<uint8_t>(rng());
    } while (!key.BelowModulus(block));
    const auto sent = key.PrivateTransform(block);
    ASSERT_TRUE(sent);
    uint8_t out[64];
    uint32_t length = 0;
    ASSERT_TRUE(RsaPublicBlock(out, &length, sent->data(), 64, kRsaPublicKey));
    ASSERT_EQ(std::memcmp(out, block.data(), 64), 0);
  }
}

}  // namespace
