// The RSA calls over keys of every size, both paddings and both private-key file forms,
// checked against OpenSSL's own operations with the whole key; then the length limits,
// the modes and the digest buffer.
#include <gtest/gtest.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <tuple>

#include "cardos_crypto/rsa_calls.h"
#include "cardos_crypto/target_sha1.h"
#include "rsa_test_keys.h"
#include "vfs/file_header.h"

namespace {

using KV520::VFS_E_INVALID_LENGTH;
using KV520::VFS_E_INVALID_PARAMETER;
using KV520::VFS_E_RSA_CRYPT;
using KV520::VFS_E_RSA_SIGN;
using KV520::VFS_OK;

// Gives the key-size part of a mode byte: 512 bits gives 0x10, 1024 gives 0x00, and any other size
// (2048 here) gives 0x20. The padding and hash flags are OR-ed onto it.
uint8_t KeyCode(uint32_t bits) {
  switch (bits) {
    case 512: return 0x10;
    case 1024: return 0x00;
    default: return 0x20;
  }
}

// Byte i is seed + 13 * i, wrapping at 256, so seed 0x41 starts 41 4E 5B; the data is repeatable
// but not constant.
Bytes Pattern(size_t length, uint8_t seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

// Selects which private-key file the parameterised tests use: the five-item file (kCrtId) or the
// two-item modulus-and-exponent file (kExponentId).
enum class Form { Crt, Exponent };

class RsaRoundTrip : public ::testing::TestWithParam<std::tuple<uint32_t, bool, Form>> {
 protected:
  void SetUp() override {
    // The parameters are unpacked before anything else, because the key, the card and the mode
    // below are all derived from them.
    std::tie(bits, pkcs1, form) = GetParam();
    key = &TestKey(bits);
    card = CardWithKey(*key);
    // k is the key length in bytes (64, 128 or 256), which is also the length of every cipher text
    // and signature.
    k = bits / 8;
    mode = static_cast<uint8_t>(KeyCode(bits) | (pkcs1 ? kRsaModePkcs1 : 0));
    privateId = form == Form::Crt ? kCrtId : kExponentId;
  }

  uint32_t bits = 0;
  bool pkcs1 = false;
  Form form = Form::Crt;
  const TestRsaKey* key = nullptr;
  // A fresh card is built for each test from the shared cached key, so state written by one test
  // never reaches another.
  std::unique_ptr<KV520::CKV520Vfs> card;
  uint32_t k = 0;
  uint8_t mode = 0;
  uint16_t privateId = 0;
};

TEST_P(RsaRoundTrip, EncryptionAgreesWithOpenSsl) {
  // Raw: a shorter input is right-aligned in a block of zeros. PKCS#1: the longest message.
  const Bytes message = Pattern(pkcs1 ? k - 11 : k - 5, 0x41);
  // The card's private decryption returns, for raw mode, the full k-byte block, which is the
  // message after five zero bytes; for PKCS#1 it returns one length byte before the message. With
  // k = 64 and PKCS#1, the 53-byte message gives {0x35} followed by the 53 bytes.
  Bytes expectedPlain = message;
  if (pkcs1) {
    expectedPlain.insert(expectedPlain.begin(), static_cast<uint8_t>(message.size()));
  } else {
    expectedPlain.insert(expectedPlain.begin(), 5, 0x00);
  }

  Bytes cipher = message;
  // Encryption works in place and grows the k - 5 or k - 11 input to exactly k bytes.
  ASSERT_EQ(RsaPublicEncrypt(*card, mode, kPublicId, cipher), VFS_OK);
  ASSERT_EQ(cipher.size(), k);
  const int padding = pkcs1 ? RSA_PKCS1_PADDING : RSA_NO_PADDING;
  // OpenSSL's raw decryption also gives the whole k-byte block, but its PKCS#1 decryption gives
  // only the message, so the two cases compare against different values.
  EXPECT_EQ(OpenSslDecrypt(*key, padding, cipher), pkcs1 ? message : expectedPlain);

  Bytes plain = cipher;
  // The same cipher text must open through the private-key file chosen by the form parameter,
  // whichever form that is.
  ASSERT_EQ(RsaPrivateDecrypt(*card, mode, privateId, plain), VFS_OK);
  EXPECT_EQ(plain, expectedPlain);

  // A cipher text made by OpenSSL opens the same way.
  Bytes foreign = OpenSslEncrypt(*key, padding, pkcs1 ? message : expectedPlain);
  // OpenSSL uses random PKCS#1 padding, so this checks that the card accepts padding it did not
  // make itself.
  ASSERT_EQ(RsaPrivateDecrypt(*card, mode, privateId, foreign), VFS_OK);
  EXPECT_EQ(foreign, expectedPlain);
}

TEST_P(RsaRoundTrip, SignaturesAreAcceptedByOpenSslAndByVerify) {
  // RsaSign copies the 20-byte digest it signed into this buffer, and RsaVerify later checks
  // signatures against whatever the buffer holds.
  CardDigestBuffer digestBuffer{};
  const Bytes message = Pattern(300, 0x07);
  Bytes digest(SHA_DIGEST_LENGTH);
  SHA1(message.data(), message.size(), digest.data());

  // Signing a digest, and signing data hashed by the call, give the same signature.
  Bytes signature = digest;
  // Without the hash flag the 20-byte input is taken as the digest itself and is replaced in place
  // by the k-byte signature.
  ASSERT_EQ(RsaSign(*card, mode, privateId, signature, digestBuffer), VFS_OK);
  ASSERT_EQ(signature.size(), k);
  EXPECT_EQ(Bytes(digestBuffer.begin(), digestBuffer.end()), digest);
  // Clearing the buffer makes the next check show that the hashing call writes the digest itself.
  digestBuffer.fill(0);
  Bytes hashed = message;
  // With kRsaModeHash the call hashes the 300 bytes first. Both paddings here are deterministic,
  // so the signature must match the one made from the digest.
  ASSERT_EQ(RsaSign(*card, static_cast<uint8_t>(mode | kRsaModeHash), privateId, hashed, digestBuffer), VFS_OK);
  EXPECT_EQ(hashed, signature);
  EXPECT_EQ(Bytes(digestBuffer.begin(), digestBuffer.end()), digest);

  if (pkcs1) {
    // A PKCS#1 signature must verify in OpenSSL both from the digest and from the message hashed
    // with SHA-1.
    EXPECT_TRUE(OpenSslVerifyDigest(*key, digest, signature));
    EXPECT_TRUE(OpenSslVerifyMessage(*key, message, signature));
  } else {
    // A raw signature, opened with the public key, must be the digest after zero bytes, for
    // example 44 zeros and 20 digest bytes when k = 64.
    Bytes block(k - SHA_DIGEST_LENGTH, 0x00);
    block.insert(block.end(), digest.begin(), digest.end());
    EXPECT_EQ(OpenSslRecover(*key, signature), block);
  }

  // Flipping the last digest byte in the buffer makes verification fail. It is then restored, so
  // the second failure comes only from the flipped bit in the middle of the signature.
  EXPECT_EQ(RsaVerify(*card, mode, kPublicId, signature, digestBuffer), VFS_OK);
  digestBuffer[19] ^= 0x01;
  EXPECT_EQ(RsaVerify(*card, mode, kPublicId, signature, digestBuffer), VFS_E_RSA_SIGN);
  digestBuffer[19] ^= 0x01;
  signature[k / 2] ^= 0x80;
  EXPECT_EQ(RsaVerify(*card, mode, kPublicId, signature, digestBuffer), VFS_E_RSA_SIGN);
}

// The three sizes, two paddings and two file forms make twelve cases. Each case is named like
// "1024_Pkcs1_Crt".
INSTANTIATE_TEST_SUITE_P(SizesPaddingsForms, RsaRoundTrip,
                         ::testing::Combine(::testing::Values(512u, 1024u, 2048u), ::testing::Bool(),
                                            ::testing::Values(Form::Crt, Form::Exponent)),
                         [](const ::testing::TestParamInfo<RsaRoundTrip::ParamType>& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_Pkcs1" : "_Raw") +
                                  (std::get<2>(info.param) == Form::Crt ? "_Crt" : "_Exponent");
                         });

// This fixture shares the cached 512-bit key with the parameterised suite. The digest buffer
// starts out zeroed.
class Rsa512 : public ::testing::Test {
 protected:
  const TestRsaKey& key = TestKey(512);
  std::unique_ptr<KV520::CKV520Vfs> card = CardWithKey(key);
  CardDigestBuffer digest{};
};

// From this table: PKCS#1 encryption takes 1 to 53 bytes (64 - 11) and raw encryption takes 1 to
// 64. Decryption and verification take exactly 64. Signing takes exactly a 20-byte digest, unless
// the mode is 0x11 or 0x13, which take any non-empty length up to at least 0xFFFF.
TEST_F(Rsa512, LengthLimits) {
  struct Case {
    const char* call;
    uint8_t mode;
    size_t length;
    KV520::VfsResult expected;
    // Expected size of the data after a successful call. Every success here grows or shrinks it to
    // k = 64.
    size_t outputLength;
  };
  const Case cases[] = {
      {"encrypt", 0x12, 54, VFS_E_INVALID_LENGTH, 0},  {"encrypt", 0x12, 53, VFS_OK, 64},
      {"encrypt", 0x12, 0, VFS_E_INVALID_LENGTH, 0},   {"encrypt", 0x10, 65, VFS_E_INVALID_LENGTH, 0},
      {"encrypt", 0x10, 64, VFS_OK, 64},               {"encrypt", 0x10, 1, VFS_OK, 64},
      {"encrypt", 0x10, 0, VFS_E_INVALID_LENGTH, 0},   {"decrypt", 0x10, 63, VFS_E_INVALID_LENGTH, 0},
      {"decrypt", 0x12, 65, VFS_E_INVALID_LENGTH, 0},  {"sign", 0x10, 19, VFS_E_INVALID_LENGTH, 0},
      {"sign", 0x12, 21, VFS_E_INVALID_LENGTH, 0},     {"sign", 0x12, 20, VFS_OK, 64},
      {"sign", 0x13, 0, VFS_E_INVALID_LENGTH, 0},      {"sign", 0x11, 1, VFS_OK, 64},
      {"sign", 0x13, 0xFFFF, VFS_OK, 64},              {"verify", 0x10, 63, VFS_E_INVALID_LENGTH, 0},
      {"verify", 0x12, 128, VFS_E_INVALID_LENGTH, 0},
  };
  for (const Case& c : cases) {
    // Leading zero bytes keep a raw block's number below the modulus.
    Bytes data = Pattern(c.length, 0x30);
    if (!data.empty()) data[0] = 0x00;
    // On every failure the data must come back with its length and bytes unchanged, so this copy
    // is taken before the call.
    const Bytes original = data;
    const std::string call = c.call;
    KV520::VfsResult result = VFS_OK;
    if (call == "encrypt") result = RsaPublicEncrypt(*card, c.mode, kPublicId, data);
    if (call == "decrypt") result = RsaPrivateDecrypt(*card, c.mode, kCrtId, data);
    if (call == "sign") result = RsaSign(*card, c.mode, kCrtId, data, digest);
    if (call == "verify") result = RsaVerify(*card, c.mode, kPublicId, data, digest);
    EXPECT_EQ(result, c.expected) << call << " mode " << int{c.mode} << " length " << c.length;
    // A refused call leaves the size unchanged, for example 54 bytes stay 54.
    EXPECT_EQ(data.size(), c.expected == VFS_OK ? c.outputLength : original.size()) << call << " " << c.length;
    if (c.expected != VFS_OK) {
      EXPECT_EQ(data, original);
    }
  }
}

TEST_F(Rsa512, ModesOutsideTheTableAreRefused) {
  struct Case {
    const char* call;
    uint8_t mode;
    size_t length;
    KV520::VfsResult expected;
  };
  // Encryption with mode 0x30 and empty data gives the length error, so for encryption too an
  // empty input is refused before the mode is checked.
  const Case cases[] = {
      {"encrypt", 0x30, 10, VFS_E_INVALID_PARAMETER}, {"encrypt", 0x11, 10, VFS_E_INVALID_PARAMETER},
      {"encrypt", 0x30, 0, VFS_E_INVALID_LENGTH},     {"decrypt", 0x32, 64, VFS_E_INVALID_PARAMETER},
      {"decrypt", 0x13, 64, VFS_E_INVALID_PARAMETER}, {"verify", 0xF0, 64, VFS_E_INVALID_PARAMETER},
      {"verify", 0x11, 64, VFS_E_INVALID_PARAMETER},  {"sign", 0x14, 20, VFS_E_INVALID_PARAMETER},
      {"sign", 0x30, 20, VFS_E_INVALID_PARAMETER},    {"sign", 0x31, 5, VFS_E_INVALID_PARAMETER},
      // The digest length is checked before the key code.
      {"sign", 0x30, 19, VFS_E_INVALID_LENGTH},
  };
  for (const Case& c : cases) {
    Bytes data(c.length, 0x01);
    const std::string call = c.call;
    KV520::VfsResult result = VFS_OK;
    if (call == "encrypt") result = RsaPublicEncrypt(*card, c.mode, kPublicId, data);
    if (call == "decrypt") result = RsaPrivateDecrypt(*card, c.mode, kCrtId, data);
    if (call == "sign") result = RsaSign(*card, c.mode, kCrtId, data, digest);
    if (call == "verify") result = RsaVerify(*card, c.mode, kPublicId, data, digest);
    EXPECT_EQ(result, c.expected) << call << " mode " << int{c.mode};
  }
}

TEST_F(Rsa512, BlocksTheKeyCannotTakeFail) {
  // Raw: a block at or above the modulus.
  const Bytes modulus(key.publicFile.begin() + 4, key.publicFile.begin() + 68);
  // Both blocks are numerically at or above the modulus, so every raw call on them must fail and
  // leave the data untouched.
  for (const Bytes& block : {Bytes(64, 0xFF), modulus}) {
    Bytes data = block;
    EXPECT_EQ(RsaPublicEncrypt(*card, 0x10, kPublicId, data), VFS_E_RSA_CRYPT);
    EXPECT_EQ(RsaPrivateDecrypt(*card, 0x10, kExponentId, data), VFS_E_RSA_CRYPT);
    EXPECT_EQ(RsaPrivateDecrypt(*card, 0x10, kCrtId, data), VFS_E_RSA_CRYPT);
    EXPECT_EQ(RsaVerify(*card, 0x10, kPublicId, data, digest), VFS_E_RSA_SIGN);
    EXPECT_EQ(data, block);
  }

  // Raw verification wants zeros before the digest: a block that ends in the digest but
  // has a non-zero byte in front, made into a signature with the private key, fails.
  digest.fill(0x5C);
  Bytes forged(64, 0x00);
  forged[1] = 0x01;
  std::copy(digest.begin(), digest.end(), forged.end() - 20);
  // Raw decryption with the private key acts as raw signing, so the decrypted block becomes a
  // signature over the hand-made block.
  ASSERT_EQ(RsaPrivateDecrypt(*card, 0x10, kCrtId, forged), VFS_OK);
  EXPECT_EQ(RsaVerify(*card, 0x10, kPublicId, forged, digest), VFS_E_RSA_SIGN);
  // The same block without the 0x01 byte passes, which shows that the failure above comes only
  // from the non-zero byte in the prefix.
  forged.assign(64, 0x00);
  std::copy(digest.begin(), digest.end(), forged.end() - 20);
  ASSERT_EQ(RsaPrivateDecrypt(*card, 0x10, kCrtId, forged), VFS_OK);
  EXPECT_EQ(RsaVerify(*card, 0x10, kPublicId, forged, digest), VFS_OK);

  // PKCS#1 decryption of blocks built by hand: 00 02, padding, 00, message (which may
  // be empty).
  struct Case {
    // Number of 0xA5 padding bytes placed after the two-byte block head.
    size_t paddingLength;
    uint8_t blockType;
    KV520::VfsResult expected;
  };
  // With k = 64 a block holds 2 head bytes, the padding, one zero byte and the message. Padding 8
  // is accepted and 7 is refused. Type 01 is refused. Padding 61 leaves an empty message and is
  // accepted. Padding 62 fills the block with no zero separator and is refused.
  for (const Case c : {Case{8, 0x02, VFS_OK}, Case{7, 0x02, VFS_E_RSA_CRYPT}, Case{8, 0x01, VFS_E_RSA_CRYPT},
                       Case{62, 0x02, VFS_E_RSA_CRYPT}, Case{61, 0x02, VFS_OK}}) {
    Bytes block = {0x00, c.blockType};
    block.insert(block.end(), c.paddingLength, 0xA5);
    // The zero separator goes in only while there is room, so the 62-byte padding case ends with
    // no separator at all.
    if (block.size() < 64) block.push_back(0x00);
    while (block.size() < 64) block.push_back(static_cast<uint8_t>('m'));
    Bytes cipher = block;
    // Raw public encryption turns the hand-made block into a cipher text without the card adding
    // its own padding.
    ASSERT_EQ(RsaPublicEncrypt(*card, 0x10, kPublicId, cipher), VFS_OK);
    for (uint16_t id : {kCrtId, kExponentId}) {
      Bytes plain = cipher;
      EXPECT_EQ(RsaPrivateDecrypt(*card, 0x12, id, plain), c.expected) << c.paddingLength;
      if (c.expected == VFS_OK) {
        // Padding 8 gives 64 - 3 - 8 = 53 message bytes, so the output is 0x35 followed by 53 'm'
        // bytes. Padding 61 gives just {0x00}.
        const size_t length = 64 - 3 - c.paddingLength;
        Bytes expected = {static_cast<uint8_t>(length)};
        expected.insert(expected.end(), length, static_cast<uint8_t>('m'));
        EXPECT_EQ(plain, expected);
      }
    }
  }
}

TEST_F(Rsa512, VerifyChecksTheDigestOfTheLastSha1Final) {
  const TestRsaKey& key1024 = TestKey(1024);
  auto card1024 = CardWithKey(key1024);
  Bytes signature = Pattern(20, 0x99);
  // Mode 0x02 is the 1024-bit code with PKCS#1 padding. The 20 bytes are signed as a digest and
  // copied into the buffer.
  ASSERT_EQ(RsaSign(*card1024, 0x02, kCrtId, signature, digest), VFS_OK);
  ASSERT_EQ(signature.size(), 128u);
  EXPECT_EQ(RsaVerify(*card1024, 0x02, kPublicId, signature, digest), VFS_OK);

  // A separate SHA-1 run through Init, Update and Final writes a different digest into the same
  // buffer. Verification then fails, so RsaVerify compares against the buffer's latest contents
  // and not against the digest RsaSign left there.
  std::array<uint8_t, kSha1TargetContextSize> context{};
  ASSERT_EQ(TargetSha1Init(context), VFS_OK);
  const Bytes other = Pattern(10, 0x01);
  ASSERT_EQ(TargetSha1Update(context, other), VFS_OK);
  ASSERT_EQ(TargetSha1Final(context, digest), VFS_OK);
  EXPECT_EQ(RsaVerify(*card1024, 0x02, kPublicId, signature, digest), VFS_E_RSA_SIGN);
}

TEST(RsaGenKey, GeneratedFilesWorkWithTheCalls) {
  KV520::CKV520Vfs card(0);
  // 768 bits is refused with a length error, and no public-key file is left behind.
  EXPECT_EQ(RsaGenKey(card, kPublicId, kCrtId, 768), VFS_E_INVALID_LENGTH);
  EXPECT_EQ(card.FindFile(kPublicId), nullptr);
  ASSERT_EQ(RsaGenKey(card, kPublicId, kCrtId, 512), VFS_OK);

  CardDigestBuffer digest{};
  Bytes signature = Pattern(100, 0x10);
  // Signing with the hash flag leaves the digest of the 100 bytes in the buffer, and that digest
  // is what the following verify checks against.
  ASSERT_EQ(RsaSign(card, 0x13, kCrtId, signature, digest), VFS_OK);
  EXPECT_EQ(RsaVerify(card, 0x12, kPublicId, signature, digest), VFS_OK);

  const Bytes message = Pattern(53, 0x20);
  Bytes data = message;
  // 53 bytes is the longest PKCS#1 message for a 64-byte key. After decryption the first byte
  // holds that length.
  ASSERT_EQ(RsaPublicEncrypt(card, 0x12, kPublicId, data), VFS_OK);
  ASSERT_EQ(RsaPrivateDecrypt(card, 0x12, kCrtId, data), VFS_OK);
  EXPECT_EQ(Bytes(data.begin() + 1, data.end()), message);
  EXPECT_EQ(data[0], 53);
}

}  // namespace
