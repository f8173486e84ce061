// DES and two-key triple DES: known answers, key handling and the length rule.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <vector>

#include "cardos_crypto/des_ecb.h"
#include "hex_bytes.h"

namespace {

using KV520::VFS_E_INVALID_LENGTH;
using KV520::VFS_OK;

using KeyBuffer = std::array<uint8_t, kDesKeyBufferSize>;

// Copies the hex bytes into a zeroed buffer, so an 8-byte key leaves the second half zero.
KeyBuffer Key(const std::string& hex) {
  const Bytes bytes = HexBytes(hex);
  KeyBuffer key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Two-key triple DES by OpenSSL's cipher interface, as a reference.
Bytes ReferenceTdesEncrypt(const KeyBuffer& key, const Bytes& plain) {
  // EVP_des_ede_ecb takes the two 8-byte halves as K1 and K2, encrypting with K1, decrypting with
  // K2 and encrypting with K1 again. Padding is off, so the output is exactly as long as the
  // input.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  Bytes out(plain.size());
  int length = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &length, plain.data(), static_cast<int>(plain.size())), 1);
  EXPECT_EQ(static_cast<size_t>(length), plain.size());
  return out;
}

TEST(DesEcb, KnownAnswerAndBack) {
  const KeyBuffer key = Key("133457799BBCDFF1 FFFFFFFFFFFFFFFF");
  Bytes data = HexBytes("0123456789ABCDEF");
  ASSERT_EQ(DesEcb(key, data, DesDirection::Encrypt), VFS_OK);
  EXPECT_EQ(Hex(data), "85E813540F0AB405");
  ASSERT_EQ(DesEcb(key, data, DesDirection::Decrypt), VFS_OK);
  EXPECT_EQ(Hex(data), "0123456789ABCDEF");
}

TEST(DesEcb, ParityBitsAreIgnoredAndWeakKeysAccepted) {
  // Bit 0 of every key byte flipped.
  const KeyBuffer flipped = Key("123556789ABDDEF0 0000000000000000");
  Bytes data = HexBytes("0123456789ABCDEF");
  ASSERT_EQ(DesEcb(flipped, data, DesDirection::Encrypt), VFS_OK);
  // This matches the unflipped key, whose second half also differed, so DesEcb reads neither the
  // parity bits nor the second key half.
  EXPECT_EQ(Hex(data), "85E813540F0AB405");

  // A weak key is its own inverse: encrypting twice gives the plain text back.
  const KeyBuffer weak = Key("0101010101010101");
  Bytes twice = HexBytes("0123456789ABCDEF");
  ASSERT_EQ(DesEcb(weak, twice, DesDirection::Encrypt), VFS_OK);
  EXPECT_NE(Hex(twice), "0123456789ABCDEF");
  ASSERT_EQ(DesEcb(weak, twice, DesDirection::Encrypt), VFS_OK);
  EXPECT_EQ(Hex(twice), "0123456789ABCDEF");
}

// 31 blocks of 8 bytes make 248, the longest length. Blocks 0 and 30 hold the same plain text and
// ECB gives them the same cipher text, while the zero block after the first differs.
TEST(DesEcb, EveryBlockIsProcessedOnItsOwn) {
  const KeyBuffer key = Key("133457799BBCDFF1");
  Bytes data;
  for (int block = 0; block < 31; ++block) {
    const Bytes plain = HexBytes(block % 2 == 0 ? "0123456789ABCDEF" : "0000000000000000");
    data.insert(data.end(), plain.begin(), plain.end());
  }
  ASSERT_EQ(data.size(), kDesMaxLength);
  ASSERT_EQ(DesEcb(key, data, DesDirection::Encrypt), VFS_OK);
  EXPECT_EQ(Hex(Bytes(data.begin(), data.begin() + 8)), "85E813540F0AB405");
  EXPECT_EQ(Hex(Bytes(data.end() - 8, data.end())), "85E813540F0AB405");
  EXPECT_NE(Hex(Bytes(data.begin() + 8, data.begin() + 16)), "85E813540F0AB405");
}

// With K1 = K2 the encrypt-decrypt-encrypt chain collapses to one encryption with K1, so each
// block gives the single-DES known answer.
TEST(TdesEcb, EqualKeyHalvesGiveSingleDes) {
  const KeyBuffer key = Key("133457799BBCDFF1 133457799BBCDFF1");
  Bytes data = HexBytes("0123456789ABCDEF 0123456789ABCDEF");
  ASSERT_EQ(TdesEcb(key, data, DesDirection::Encrypt), VFS_OK);
  EXPECT_EQ(Hex(data), "85E813540F0AB40585E813540F0AB405");
}

TEST(TdesEcb, MatchesTwoKeyTripleDesAndDecryptsBack) {
  const KeyBuffer key = Key("0123456789ABCDEF FEDCBA9876543210");
  Bytes plain(kDesMaxLength);
  // 7 is odd, so i * 7 + 3 taken as a byte repeats only every 256 steps, and the 248 bytes are all
  // different.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
  Bytes data = plain;
  ASSERT_EQ(TdesEcb(key, data, DesDirection::Encrypt), VFS_OK);
  EXPECT_EQ(data, ReferenceTdesEncrypt(key, plain));

  Bytes single = plain;
  ASSERT_EQ(DesEcb(key, single, DesDirection::Encrypt), VFS_OK);
  // Single DES on the same input gives a different result, so the second key half takes part in
  // TdesEcb.
  EXPECT_NE(data, single);

  ASSERT_EQ(TdesEcb(key, data, DesDirection::Decrypt), VFS_OK);
  EXPECT_EQ(data, plain);
}

TEST(DesLengthRule, RefusedLengthsLeaveTheDataAlone) {
  const KeyBuffer key = Key("133457799BBCDFF1 0123456789ABCDEF");
  struct Case {
    size_t length;
    KV520::VfsResult expected;
  };
  // 0, 7, 9 and 255 are not positive multiples of 8, and 256 is above the 248-byte limit. 8 and
  // 248 are the shortest and longest lengths taken.
  for (const Case c : {Case{0, VFS_E_INVALID_LENGTH}, Case{7, VFS_E_INVALID_LENGTH}, Case{9, VFS_E_INVALID_LENGTH},
                       Case{256, VFS_E_INVALID_LENGTH}, Case{255, VFS_E_INVALID_LENGTH}, Case{8, VFS_OK},
                       Case{248, VFS_OK}}) {
    const Bytes original(c.length, 0x5A);
    Bytes des = original;
    Bytes tdes = original;
    EXPECT_EQ(DesEcb(key, des, DesDirection::Encrypt), c.expected) << c.length;
    EXPECT_EQ(TdesEcb(key, tdes, DesDirection::Decrypt), c.expected) << c.length;
    // A refused length must leave the buffer unchanged, for DES encryption and TDES decryption
    // alike.
    if (c.expected != VFS_OK) {
      EXPECT_EQ(des, original) << c.length;
      EXPECT_EQ(tdes, original) << c.length;
    }
  }
}

}  // namespace
