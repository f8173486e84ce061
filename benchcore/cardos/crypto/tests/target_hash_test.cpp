// SHA-1 and MD5 on contexts laid out as a token program keeps them in 8051 memory.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <string>

#include "cardos_crypto/target_md5.h"
#include "cardos_crypto/target_sha1.h"
#include "hex_bytes.h"

namespace {

using KV520::VFS_OK;

std::span<const uint8_t> Text(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Bytes ReferenceDigest(const EVP_MD* md, std::span<const uint8_t> data) {
  Bytes digest(EVP_MD_size(md));
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &length, md, nullptr), 1);
  return digest;
}

Bytes Pattern(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  return bytes;
}

// Every byte starts as 0xEE so that any byte Init leaves alone shows up, and bytes 89-91, which
// the last(3) check shows are the context's final three, are marked to prove that Init, Update and
// Final never touch them.
TEST(TargetSha1, AbcAndTheContextLayout) {
  std::array<uint8_t, kSha1TargetContextSize> context;
  context.fill(0xEE);
  context[89] = 0xAA;
  context[90] = 0xBB;
  context[91] = 0xCC;
  ASSERT_EQ(TargetSha1Init(context), VFS_OK);
  // h0 = 67452301 and h4 = C3D2E1F0 as little-endian words, nothing hashed, empty block.
  EXPECT_EQ(Hex(std::span(context).first(25)), "0123456789ABCDEFFEDCBA9876543210F0E1D2C3" "00000000" "00");
  EXPECT_EQ(Hex(std::span(context).subspan(25, 64)), std::string(128, '0'));

  // Afterwards bytes 20-23 hold the bit count 24 (0x18) as a little-endian word, byte 24 holds the
  // waiting count 3, and the block buffer from byte 25 starts with "abc".
  ASSERT_EQ(TargetSha1Update(context, Text("abc")), VFS_OK);
  EXPECT_EQ(Hex(std::span(context).subspan(20, 8)), "18000000" "03" "616263");  // 24 bits, 3 waiting

  // The copy shows that Final leaves the context unchanged, so the same context could still be
  // updated or finished again.
  const std::array<uint8_t, kSha1TargetContextSize> beforeFinal = context;
  CardDigestBuffer digest{};
  ASSERT_EQ(TargetSha1Final(context, digest), VFS_OK);
  EXPECT_EQ(Hex(digest), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(context, beforeFinal);
  EXPECT_EQ(Hex(std::span(context).last(3)), "AABBCC");
}

// The MD5 layout is the SHA-1 one with four state words: state 0-15, bit count 16-19, waiting
// count 20, block buffer from 21. The last three bytes lie outside what Init writes, so they keep
// the fill.
TEST(TargetMd5, AbcAndTheContextLayout) {
  std::array<uint8_t, kMd5TargetContextSize> context;
  context.fill(0xEE);
  ASSERT_EQ(TargetMd5Init(context), VFS_OK);
  EXPECT_EQ(Hex(std::span(context).first(21)), "0123456789ABCDEFFEDCBA9876543210" "00000000" "00");
  ASSERT_EQ(TargetMd5Update(context, Text("abc")), VFS_OK);
  EXPECT_EQ(Hex(std::span(context).subspan(16, 8)), "18000000" "03" "616263");
  const std::array<uint8_t, kMd5TargetContextSize> beforeFinal = context;
  Md5Digest digest{};
  ASSERT_EQ(TargetMd5Final(context, digest), VFS_OK);
  EXPECT_EQ(Hex(digest), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(context, beforeFinal);
  EXPECT_EQ(Hex(std::span(context).last(3)), "EEEEEE");
}

// 55 bytes is one short of 56, the point at which padding would need a second block. After 55 + 73
// = 128 bytes nothing waits, and the last 72 bytes process one block and leave 8.
TEST(TargetHashes, ThreeUpdatesEqualTheOneShotDigest) {
  const Bytes data = Pattern(200);
  const std::span<const uint8_t> all(data);
  // After the pieces the block buffer holds 55 bytes, none (two whole blocks) and 8.
  const std::array<std::pair<size_t, size_t>, 3> pieces = {{{0, 55}, {55, 73}, {128, 72}}};

  std::array<uint8_t, kSha1TargetContextSize> sha1{};
  ASSERT_EQ(TargetSha1Init(sha1), VFS_OK);
  std::array<uint8_t, kMd5TargetContextSize> md5{};
  ASSERT_EQ(TargetMd5Init(md5), VFS_OK);
  for (const auto& [at, length] : pieces) {
    ASSERT_EQ(TargetSha1Update(sha1, all.subspan(at, length)), VFS_OK);
    ASSERT_EQ(TargetMd5Update(md5, all.subspan(at, length)), VFS_OK);
  }
  EXPECT_EQ(sha1[24], 200 % 64);
  EXPECT_EQ(md5[20], 200 % 64);

  CardDigestBuffer sha1Digest{};
  ASSERT_EQ(TargetSha1Final(sha1, sha1Digest), VFS_OK);
  EXPECT_EQ(Bytes(sha1Digest.begin(), sha1Digest.end()), ReferenceDigest(EVP_sha1(), all));
  Md5Digest md5Digest{};
  ASSERT_EQ(TargetMd5Final(md5, md5Digest), VFS_OK);
  EXPECT_EQ(Bytes(md5Digest.begin(), md5Digest.end()), ReferenceDigest(EVP_md5(), all));
}

// A block buffer holds at most 63 waiting bytes, so 64 (or 0xFF for MD5) is refused by both Update
// and Final, and the context and the digest are left exactly as they were.
TEST(TargetHashes, ContextWithImpossibleWaitingCountIsRefused) {
  std::array<uint8_t, kSha1TargetContextSize> sha1{};
  ASSERT_EQ(TargetSha1Init(sha1), VFS_OK);
  sha1[24] = 64;
  const auto sha1Before = sha1;
  CardDigestBuffer digest{};
  digest.fill(0x11);
  EXPECT_EQ(TargetSha1Update(sha1, Text("abc")), KV520::VFS_E_SHA1);
  EXPECT_EQ(TargetSha1Final(sha1, digest), KV520::VFS_E_SHA1);
  EXPECT_EQ(sha1, sha1Before);
  EXPECT_EQ(digest[0], 0x11);

  std::array<uint8_t, kMd5TargetContextSize> md5{};
  ASSERT_EQ(TargetMd5Init(md5), VFS_OK);
  md5[20] = 0xFF;
  const auto md5Before = md5;
  Md5Digest md5Digest{};
  EXPECT_EQ(TargetMd5Update(md5, Text("abc")), KV520::VFS_E_MD5);
  EXPECT_EQ(TargetMd5Final(md5, md5Digest), KV520::VFS_E_MD5);
  EXPECT_EQ(md5, md5Before);
}

// 10 more bytes add 80 bits: 0xFFFFFFB0 + 0x50 overflows 32 bits, so SHA-1 refuses and changes
// nothing. 9 bytes add 72 bits and give 0xFFFFFFF8 with 54 + 9 = 63 waiting. MD5 instead wraps to
// 0, and its 64 waiting bytes fill a block, which is processed, leaving 0.
TEST(TargetHashes, BitCountLimitOfSha1AndWrapOfMd5) {
  // 2^29 - 10 bytes hashed so far: the bit count 0xFFFFFFB0, 54 bytes waiting.
  const uint32_t bits = 0xFFFFFFB0u;
  std::array<uint8_t, kSha1TargetContextSize> sha1{};
  ASSERT_EQ(TargetSha1Init(sha1), VFS_OK);
  for (int i = 0; i < 4; ++i) sha1[20 + i] = static_cast<uint8_t>(bits >> (8 * i));
  sha1[24] = 54;
  const auto sha1Before = sha1;
  const Bytes ten = Pattern(10);
  EXPECT_EQ(TargetSha1Update(sha1, ten), KV520::VFS_E_INVALID_LENGTH);
  EXPECT_EQ(sha1, sha1Before);
  EXPECT_EQ(TargetSha1Update(sha1, std::span(ten).first(9)), VFS_OK);
  EXPECT_EQ(Hex(std::span(sha1).subspan(20, 5)), "F8FFFFFF" "3F");

  // MD5 has no limit: the count keeps its low 32 bits.
  std::array<uint8_t, kMd5TargetContextSize> md5{};
  ASSERT_EQ(TargetMd5Init(md5), VFS_OK);
  for (int i = 0; i < 4; ++i) md5[16 + i] = static_cast<uint8_t>(bits >> (8 * i));
  md5[20] = 54;
  ASSERT_EQ(TargetMd5Update(md5, ten), VFS_OK);
  EXPECT_EQ(Hex(std::span(md5).subspan(16, 5)), "00000000" "00");
}

}  // namespace
