// The cryptographic calls through the trap: what each reads through its pointers and
// slots, what it writes back, the digest buffer that SHA-1 and the RSA calls share, the
// statuses in R7 and the lines printed under each call's error name.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "card_os_test_support.h"
#include "cardos/target_memory.h"
#include "platform/testing/temp_dir.h"
#include "rsa_test_keys.h"

namespace {

using cardos_test::CardOsFixture;
using cardos_test::ErrorLine;
using KV520::FILE_TYPE_RSA_PRIVATE;
using KV520::FILE_TYPE_RSA_PUBLIC;

constexpr uint8_t D = TARGET_MEMORY_DATA;
constexpr uint8_t X = TARGET_MEMORY_XDATA;
constexpr uint8_t C = TARGET_MEMORY_CODE;

// Slot bytes: pointers (type, address), 16-bit values and single bytes, in order.
Bytes Slots(std::initializer_list<Bytes> parts) {
  Bytes slots;
  for (const Bytes& part : parts) slots.insert(slots.end(), part.begin(), part.end());
  return slots;
}
Bytes Ptr(uint8_t type, uint16_t address) {
  return {type, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
}
Bytes Word(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

template <size_t N>
void Put(std::array<uint8_t, N>& space, uint16_t address, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), space.begin() + address);
}
template <size_t N>
Bytes Get(const std::array<uint8_t, N>& space, uint16_t address, size_t length) {
  return Bytes(space.begin() + address, space.begin() + address + static_cast<std::ptrdiff_t>(length));
}

Bytes Digest(const EVP_MD* md, const Bytes& data) {
  Bytes digest(EVP_MD_get_size(md));
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), nullptr, md, nullptr), 1);
  return digest;
}

TEST(CryptoCalls, DesAndTripleDesWorkInPlaceThroughThePointers) {
  CardOsFixture f;
  const Bytes plain = HexBytes("0123456789ABCDEF");
  const Bytes cipher = HexBytes("85E813540F0AB405");
  Put(f.machine->XDATA, 0x0200, HexBytes("133457799BBCDFF1 133457799BBCDFF1"));
  Put(f.machine->CODE, 0x3000, HexBytes("133457799BBCDFF1 133457799BBCDFF1"));
  Put(f.machine->DATA, 0x30, plain);

  EXPECT_EQ(f.Call(0xFF30, Slots({Ptr(X, 0x0200), {8}, Ptr(D, 0x30)})), 0);  // _des_encrypt
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 8), cipher);
  // Triple DES with equal key halves is single DES; the key may come from program memory.
  EXPECT_EQ(f.Call(0xFF33, Slots({Ptr(C, 0x3000), {8}, Ptr(D, 0x30)})), 0);  // _tdes_decrypt
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 8), plain);
  EXPECT_EQ(f.Call(0xFF32, Slots({Ptr(X, 0x0200), {8}, Ptr(D, 0x30)})), 0);  // _tdes_encrypt
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 8), cipher);
  EXPECT_EQ(f.Call(0xFF31, Slots({Ptr(X, 0x0200), {8}, Ptr(D, 0x30)})), 0);  // _des_decrypt
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 8), plain);
  EXPECT_TRUE(f.host.lines.empty());

  EXPECT_EQ(f.Call(0xFF30, Slots({Ptr(X, 0x0200), {7}, Ptr(D, 0x30)})), 4);
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 8), plain);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("des function", "无效的长度")});
}

struct HashCalls {
  const char* name;
  uint16_t init;  // update and final follow
  uint32_t contextSize;
  const EVP_MD* (*md)();
};

TEST(CryptoCalls, HashOfTwoHundredBytesInThreeUpdatesEqualsTheOneShotDigest) {
  for (const HashCalls& hash : {HashCalls{"SHA-1", 0xFF34, 92, EVP_sha1}, HashCalls{"MD5", 0xFF3C, 88, EVP_md5}}) {
    SCOPED_TRACE(hash.name);
    CardOsFixture f;
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    Put(f.machine->XDATA, 0x2000, data);
    const uint16_t context = 0x1000;
    const uint16_t unused = static_cast<uint16_t>(context + hash.contextSize - 3);
    Put(f.machine->XDATA, unused, {0xAA, 0xBB, 0xCC});
    const uint16_t update = hash.init + 1;
    const uint16_t final = hash.init + 2;

    ASSERT_EQ(f.Call(hash.init, Ptr(X, context)), 0);
    // 70 bytes reach into the second block, 1 more waits, 129 cross two block ends.
    ASSERT_EQ(f.Call(update, Slots({Ptr(X, context), Ptr(X, 0x2000), {70}})), 0);
    ASSERT_EQ(f.Call(update, Slots({Ptr(X, context), Ptr(X, 0x2046), {1}})), 0);
    ASSERT_EQ(f.Call(update, Slots({Ptr(X, context), Ptr(X, 0x2047), {129}})), 0);
    const Bytes contextAfterUpdates = Get(f.machine->XDATA, context, hash.contextSize);
    ASSERT_EQ(f.Call(final, Slots({Ptr(X, context), Ptr(D, 0x40)})), 0);

    const Bytes expected = Digest(hash.md(), data);
    EXPECT_EQ(Get(f.machine->DATA, 0x40, expected.size()), expected);
    EXPECT_EQ(Get(f.machine->XDATA, context, hash.contextSize), contextAfterUpdates);  // final leaves it
    EXPECT_EQ(Get(f.machine->XDATA, unused, 3), (Bytes{0xAA, 0xBB, 0xCC}));
    // Only SHA-1 leaves its digest for signature verification.
    const Bytes digestBuffer(f.os.DigestBuffer().begin(), f.os.DigestBuffer().end());
    EXPECT_EQ(digestBuffer, hash.md() == EVP_sha1() ? expected : Bytes(20, 0));
    EXPECT_TRUE(f.host.lines.empty());
  }
}

class RsaCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFile(f.card, kPublicId, FILE_TYPE_RSA_PUBLIC, key.publicFile);
    AddFile(f.card, kCrtId, FILE_TYPE_RSA_PRIVATE, key.crtFile);
    AddFile(f.card, kExponentId, FILE_TYPE_RSA_PRIVATE, key.exponentFile);
  }
  // An RSA call: mode, key file, length and the data pointer.
  uint8_t Rsa(uint16_t address, uint8_t mode, uint16_t keyFileId, uint16_t length, Bytes data) {
    return f.Call(address, Slots({{mode}, Word(keyFileId), Word(length), data}));
  }

  const TestRsaKey& key = TestKey(512);
  CardOsFixture f;
};

TEST_F(RsaCalls, SignAndVerifyShareTheDigestBufferWithSha1) {
  const Bytes digest = HexBytes("A9993E364706816ABA3E25717850C26C9CD0D89D");
  Put(f.machine->XDATA, 0x3000, digest);
  ASSERT_EQ(Rsa(0xFF39, 0x12, kCrtId, 20, Ptr(X, 0x3000)), 0);  // _rsa_sign, PKCS#1
  const Bytes signature = Get(f.machine->XDATA, 0x3000, 64);
  EXPECT_TRUE(OpenSslVerifyDigest(key, digest, signature));
  EXPECT_EQ(Bytes(f.os.DigestBuffer().begin(), f.os.DigestBuffer().end()), digest);
  EXPECT_EQ(Rsa(0xFF3A, 0x12, kPublicId, 64, Ptr(X, 0x3000)), 0);  // _rsa_verify
  EXPECT_EQ(Get(f.machine->XDATA, 0x3000, 64), signature);         // verification writes nothing

  // A SHA-1 final of other data replaces the digest the signature is checked against.
  ASSERT_EQ(f.Call(0xFF34, Ptr(X, 0x1000)), 0);
  ASSERT_EQ(f.Call(0xFF36, Slots({Ptr(X, 0x1000), Ptr(X, 0x1100)})), 0);
  EXPECT_EQ(Rsa(0xFF3A, 0x12, kPublicId, 64, Ptr(X, 0x3000)), 18);
  EXPECT_EQ(f.host.lines, std::vector<std::string>{ErrorLine("rsa functions", "RSA签名验证失败")});
}

TEST_F(RsaCalls, EncryptionAndDecryptionWriteTheirOutputOverTheData) {
  Bytes message(53);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(0xC0 + i);
  Put(f.machine->XDATA, 0x4000, message);
  // The longest PKCS#1 message of a 512-bit key: 53 bytes in, 64 out.
  ASSERT_EQ(Rsa(0xFF37, 0x12, kPublicId, 53, Ptr(X, 0x4000)), 0);
  EXPECT_EQ(OpenSslDecrypt(key, RSA_PKCS1_PADDING, Get(f.machine->XDATA, 0x4000, 64)), message);
  // Decryption with the modulus-and-exponent key: the length byte, then the message.
  ASSERT_EQ(Rsa(0xFF38, 0x12, kExponentId, 64, Ptr(X, 0x4000)), 0);
  EXPECT_EQ(f.machine->XDATA[0x4000], 53);
  EXPECT_EQ(Get(f.machine->XDATA, 0x4001, 53), message);
  EXPECT_TRUE(f.host.lines.empty());

  Put(f.machine->XDATA, 0x4000, message);
  EXPECT_EQ(Rsa(0xFF37, 0x12, kPublicId, 54, Ptr(X, 0x4000)), 4);
  EXPECT_EQ(Get(f.machine->XDATA, 0x4000, 53), message);
  // Raw encryption of 16 bytes yields 64, which do not fit before the end of XDATA.
  Put(f.machine->XDATA, 0xFFE0, Bytes(16, 0x01));
  EXPECT_EQ(Rsa(0xFF37, 0x10, kPublicId, 16, Ptr(X, 0xFFE0)), 3);
  EXPECT_EQ(Get(f.machine->XDATA, 0xFFE0, 31), Slots({Bytes(16, 0x01), Bytes(15, 0)}));
  EXPECT_EQ(f.host.lines, (std::vector<std::string>{ErrorLine("rsa functions", "无效的长度"),
                                                    ErrorLine("rsa functions", "无效的地址")}));
}

TEST(CryptoCalls, RsaOnACardWithoutATreeAnswersWithTheFailedLoad) {
  kv::platform::testing::TempDir dir;
  CardOsFixture f;
  ASSERT_NE(f.card.Load((dir.Path() / "missing.kvfs").c_str()), KV520::VFS_OK);
  ASSERT_FALSE(f.card.HasTree());
  EXPECT_EQ(f.Call(0xFF3A, Slots({{0x12}, Word(kPublicId), Word(64), Ptr(X, 0x3000)})), 1);
  EXPECT_EQ(f.Call(0xFF3B, Slots({Word(0x0101), Word(0x0102), Word(512)})), 1);  // _rsa_gen_key
  EXPECT_EQ(f.host.lines, std::vector<std::string>(2, ErrorLine("rsa functions", "打开文件失败")));
}

TEST(CryptoCalls, RandWritesTheHostsBytesOnlyWhereWritesAreAllowed) {
  CardOsFixture f;
  f.host.countingRandomFrom = 0x40;
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(X, 0x0500), {16}})), 0);
  EXPECT_EQ(Get(f.machine->XDATA, 0x0500, 17), Slots({HexBytes("404142434445464748494A4B4C4D4E4F"), {0}}));
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(D, 0x30), {4}})), 0);
  EXPECT_EQ(Get(f.machine->DATA, 0x30, 4), HexBytes("50515253"));
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(X, 0x0600), {0}})), 0);

  // Program memory and buffers past the end of a space are refused, and nothing is written.
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(C, 0x0600), {4}})), 3);
  EXPECT_EQ(Get(f.machine->CODE, 0x0600, 4), Bytes(4, 0));
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(X, 0xFFF8), {16}})), 3);
  EXPECT_EQ(Get(f.machine->XDATA, 0xFFF8, 8), Bytes(8, 0));
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(D, 0x70), {0x90}})), 3);
  EXPECT_EQ(f.machine->DATA[0x70], 0);
  // A failing source answers 1 and hands out nothing.
  f.host.failRandom = true;
  EXPECT_EQ(f.Call(0xFF40, Slots({Ptr(X, 0x0700), {8}})), 1);
  EXPECT_EQ(Get(f.machine->XDATA, 0x0700, 8), Bytes(8, 0));
  EXPECT_TRUE(f.host.lines.empty());  // _rand never prints

  // The default source is OpenSSL's generator.
  CardOsFixture fresh;
  EXPECT_EQ(fresh.Call(0xFF40, Slots({Ptr(X, 0x0500), {32}})), 0);
  EXPECT_NE(Get(fresh.machine->XDATA, 0x0500, 32), Bytes(32, 0));
  EXPECT_EQ(fresh.Call(0xFF40, Slots({Ptr(X, 0x0600), {0}})), 0);
}

// A refused pointer ends every cryptographic call with 3; nothing in 8051 memory changes
// and the line names the call's error name (none for _rand).
TEST(CryptoCalls, RefusedPointersAnswerThreeAndChangeNothing) {
  struct Row {
    const char* what;
    uint16_t address;
    Bytes slots;
    const char* errorName;
  };
  const Row rows[] = {
      {"DES key past internal memory", 0xFF30, Slots({Ptr(D, 0xF8), {8}, Ptr(X, 0x0100)}), "des function"},
      {"triple-DES result into program memory", 0xFF32, Slots({Ptr(X, 0x0200), {8}, Ptr(C, 0x0300)}), "des function"},
      {"SHA-1 context in program memory", 0xFF34, Ptr(C, 0x1000), "sha1_init"},
      {"SHA-1 data past XDATA", 0xFF35, Slots({Ptr(X, 0x1000), Ptr(X, 0xFFF0), {0x20}}), "_sha1_update"},
      {"SHA-1 digest into program memory", 0xFF36, Slots({Ptr(X, 0x1000), Ptr(C, 0x0000)}), "_sha1_final"},
      {"MD5 context past internal memory", 0xFF3C, Ptr(D, 0xC0), "_md5_Init"},
      {"MD5 context past XDATA", 0xFF3D, Slots({Ptr(X, 0xFFB0), Ptr(X, 0x0100), {4}}), "_md5_update"},
      {"MD5 digest into program memory", 0xFF3E, Slots({Ptr(X, 0x1000), Ptr(C, 0x0000)}), "_md5_update"},
      {"RSA data past XDATA", 0xFF37, Slots({{0x12}, Word(kPublicId), Word(0x20), Ptr(X, 0xFFF0)}), "rsa functions"},
      {"RSA signature past internal memory", 0xFF39, Slots({{0x12}, Word(kCrtId), Word(20), Ptr(D, 0xF0)}),
       "rsa functions"},
      {"random bytes into program memory", 0xFF40, Slots({Ptr(C, 0x0100), {8}}), nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CardOsFixture f;
    Put(f.machine->XDATA, 0x0200, HexBytes("133457799BBCDFF1 133457799BBCDFF1"));
    f.Place(0x0100, {0x12, static_cast<uint8_t>(row.address >> 8), static_cast<uint8_t>(row.address)});
    const auto xdata = f.machine->XDATA;
    const auto code = f.machine->CODE;
    const Bytes data = Get(f.machine->DATA, 0x08, 0x78);  // above the registers, below the SFRs
    EXPECT_EQ(f.Call(row.address, row.slots), 3);
    EXPECT_TRUE(f.machine->XDATA == xdata);
    EXPECT_TRUE(f.machine->CODE == code);
    EXPECT_EQ(Get(f.machine->DATA, 0x08, 0x78), data);
    const std::vector<std::string> lines =
        row.errorName != nullptr ? std::vector<std::string>{ErrorLine(row.errorName, "无效的地址")}
                                 : std::vector<std::string>{};
    EXPECT_EQ(f.host.lines, lines);
  }
}

}  // namespace
