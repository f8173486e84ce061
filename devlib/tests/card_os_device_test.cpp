// The directory, file, PIN, key-pair and control functions end to end against kvtokend:
// a two-level tree with data, PIN tries, generated key files, and the token's state
// across a daemon restart.
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <openssl/bn.h>

#include <gtest/gtest.h>

#include "emulator/card_file_system.h"
#include "emulator/testing/token_daemon.h"
#include "kv520_32.h"
#include "platform/testing/temp_dir.h"
#include "vfs/kv520_vfs.h"

namespace {

using kv::emulator::testing::TokenDaemon;
using Bytes = std::vector<uint8_t>;

// The default user PIN, 8 bytes long; the developer PIN below is 24 bytes long.
const std::string kDefaultUserPin = "40961375";
const std::string kDefaultDevPin = "409613754096137540961375";

const uint8_t* Pin(const std::string& pin) { return reinterpret_cast<const uint8_t*>(pin.data()); }

// The first token of the daemon, open.
class OpenToken {
 public:
  // Enumerates with room for one token and opens it; EXPECT rather than ASSERT is used because
  // this is a constructor.
  OpenToken() {
    uint32_t count = 1;
    EXPECT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    EXPECT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  }
  // Closing in the destructor ends the session when the object leaves scope, which the restart
  // tests rely on.
  ~OpenToken() { KVClose(&context_); }
  KVContext* operator->() { return &context_; }
  KVContext* Get() { return &context_; }

 private:
  KVContext context_{};
};

// Always sends 24 bytes, the developer PIN's full length.
uint32_t VerifyDev(KVContext* ctx, const std::string& pin) { return KVVerifyPin(ctx, Pin(pin), 24, KV_DEV_PIN); }

// Free bytes of the current directory.
uint32_t FreeSpace(KVContext* ctx) {
  uint8_t out[4] = {};
  EXPECT_EQ(KVControl(ctx, KV_GET_DF_AVAILABLE_SPACE, nullptr, 0, out, 4, nullptr), KV_S_SUCCESS);
  // Widening the top byte to uint32_t keeps the shift by 24 out of signed int.
  return out[0] | out[1] << 8 | out[2] << 16 | uint32_t{out[3]} << 24;
}

// Size and type of a file of the current directory, as KV_GET_EF_INFO gives them.
Bytes FileInfo(KVContext* ctx, const char* id) {
  uint8_t out[5];
  uint32_t returned = 0;
  const uint32_t result = KVControl(ctx, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>(id), 4, out, 5, &returned);
  // A failed query gives empty bytes, which no expected information matches.
  return result == KV_S_SUCCESS ? Bytes(out, out + returned) : Bytes{};
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes data(n);
  // Each byte is seed + 13·i modulo 256.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(seed + i * 13);
  return data;
}

// The daemon's stored image of token 0.
KV520::CKV520Vfs StoredImage(const TokenDaemon& daemon) {
  // Loads each image file present in the daemon's folder for token 0.
  const auto folder = daemon.StateDir() / "token-0";
  KV520::CKV520Vfs image;
  for (const char* name : kv::emulator::kImageFileNames)
    if (std::filesystem::exists(folder / name)) {
      EXPECT_EQ(image.Load((folder / name).c_str()), KV520::VFS_OK);
    }
  return image;
}

TEST(CardOsDevice, TwoLevelTreeWithData) {
  TokenDaemon daemon(1);
  OpenToken token;
  KVContext* ctx = token.Get();
  const std::string devPin(24, 'P');

  ASSERT_EQ(KVChangeDir(ctx, "\\"), KV_S_SUCCESS);
  ASSERT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_S_SUCCESS);
  ASSERT_EQ(KVCreateFile(ctx, "0010", 3000, FILE_TYPE_DATA), KV_S_SUCCESS);
  const Bytes rootData = Pattern(3000, 1);
  ASSERT_EQ(KVWriteFile(ctx, "0010", 0, rootData.data(), 3000), KV_S_SUCCESS);

  // Level one: created, selected, its PINs changed (which verifies the new developer PIN).
  ASSERT_EQ(KVCreateDir(ctx, "0001", 5000, KV_SUB_DIR), KV_S_SUCCESS);
  ASSERT_EQ(KVChangePin(ctx, Pin(kDefaultDevPin), 24, Pin(devPin), 24, KV_DEV_PIN, 255), KV_S_SUCCESS);
  ASSERT_EQ(KVCreateFile(ctx, "0101", 200, FILE_TYPE_EXE), KV_S_SUCCESS);
  const Bytes program = Pattern(200, 2);
  ASSERT_EQ(KVWriteFile(ctx, "0101", 0, program.data(), 200), KV_S_SUCCESS);
  // 5000 minus 102 taken in the new directory itself and 216 for the file, its 200 bytes plus 16.
  EXPECT_EQ(FreeSpace(ctx), 5000u - 102 - 216);

  // Level two.
  ASSERT_EQ(KVCreateDir(ctx, "0002", 1000, KV_SUB_DIR), KV_S_SUCCESS);
  // A new directory starts with the default developer PIN, which must be verified there before a
  // file is created.
  ASSERT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_S_SUCCESS);
  ASSERT_EQ(KVCreateFile(ctx, "0201", 10, FILE_TYPE_DATA), KV_S_SUCCESS);
  ASSERT_EQ(KVWriteFile(ctx, "0201", 4, Pin("abcdef"), 6), KV_S_SUCCESS);
  EXPECT_EQ(KVCreateDir(ctx, "0003", 200, KV_SUB_DIR), KV_E_UNSUPPORTED);  // no third level
  // Offset 5 plus 6 bytes is 11, past the 10-byte file; offset 4 ended exactly at 10.
  EXPECT_EQ(KVWriteFile(ctx, "0201", 5, Pin("abcdef"), 6), KV_E_OFFSET_BEYOND);

  // Walking the tree back and forth, absolutely and relatively.
  ASSERT_EQ(KVChangeDir(ctx, "\\0001"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo(ctx, "0101"), (Bytes{0x01, 0x01, 200, 0, FILE_TYPE_EXE}));
  // The 1000-byte subdirectory is charged in full to its parent.
  EXPECT_EQ(FreeSpace(ctx), 5000u - 102 - 216 - 1000);
  ASSERT_EQ(KVChangeDir(ctx, "0002"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo(ctx, "0201"), (Bytes{0x01, 0x02, 10, 0, FILE_TYPE_DATA}));
  ASSERT_EQ(KVChangeDir(ctx, ".."), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo(ctx, "0101").size(), 5u);
  ASSERT_EQ(KVChangeDir(ctx, "\\0001\\0002\\"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo(ctx, "0201").size(), 5u);
  EXPECT_EQ(KVChangeDir(ctx, "\\0001\\0009"), KV_E_FILE_NOT_FOUND);
  ASSERT_EQ(KVChangeDir(ctx, "\\"), KV_S_SUCCESS);
  // 0x0BB8 is 3000.
  EXPECT_EQ(FileInfo(ctx, "0010"), (Bytes{0x10, 0x00, 0xB8, 0x0B, FILE_TYPE_DATA}));
  // The root loses 3016 for its file (3000 + 16) and all 5000 of the directory.
  EXPECT_EQ(FreeSpace(ctx), 61886u - 3016 - 5000);
  EXPECT_EQ(KVCreateFile(ctx, "0011", 1, FILE_TYPE_DATA), KV_E_DEVPIN_NOT_CHECK);  // selecting verified nothing

  // The data as the token keeps it.
  KVClose(ctx);
  daemon.Stop();
  // The image is read from the state folder after the daemon has stopped.
  KV520::CKV520Vfs image = StoredImage(daemon);
  const KV520::CFileHeader* file = image.FindFile(0x0010);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bytes(file->GetData(), file->GetData() + file->GetSize()), rootData);
  ASSERT_EQ(image.ChangeDir("\\0001"), KV520::VFS_OK);
  file = image.FindFile(0x0101);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bytes(file->GetData(), file->GetData() + file->GetSize()), program);
  uint8_t storedPin[24];
  image.GetCurrentFolder()->GetDevPin(storedPin);
  EXPECT_EQ(std::string(storedPin, storedPin + 24), devPin);
  ASSERT_EQ(image.ChangeDir("0002"), KV520::VFS_OK);
  file = image.FindFile(0x0201);
  ASSERT_NE(file, nullptr);
  // The first four bytes were never written and stay zero.
  EXPECT_EQ(std::string(file->GetData(), file->GetData() + 10), std::string("\0\0\0\0abcdef", 10));
}

TEST(CardOsDevice, WrongPinsCountDownThenBlock) {
  TokenDaemon daemon(1);
  OpenToken token;
  KVContext* ctx = token.Get();
  const std::string userPin = "u-pin-01";
  // Sets a new user PIN with 3 tries.
  ASSERT_EQ(KVChangePin(ctx, Pin(kDefaultUserPin), 8, Pin(userPin), 8, KV_USER_PIN, 3), KV_S_SUCCESS);
  EXPECT_EQ(KVVerifyPin(ctx, Pin("wrong-01"), 8, KV_USER_PIN), KV_E_INCORRECT_PIN + 2);
  EXPECT_EQ(KVVerifyPin(ctx, Pin("wrong-02"), 8, KV_USER_PIN), KV_E_INCORRECT_PIN + 1);
  // A right PIN restores all 3 tries, so the next three wrong PINs count 2, 1 and 0.
  EXPECT_EQ(KVVerifyPin(ctx, Pin(userPin), 8, KV_USER_PIN), KV_S_SUCCESS);  // refills
  for (uint32_t left : {2u, 1u, 0u}) EXPECT_EQ(KVVerifyPin(ctx, Pin("wrong-03"), 8, KV_USER_PIN), KV_E_INCORRECT_PIN + left);
  // Once blocked, even the right PIN is refused, and so is changing it.
  EXPECT_EQ(KVVerifyPin(ctx, Pin(userPin), 8, KV_USER_PIN), KV_E_PIN_BLOCKED);
  EXPECT_EQ(KVChangePin(ctx, Pin(userPin), 8, Pin(userPin), 8, KV_USER_PIN, 3), KV_E_PIN_BLOCKED);
  char text[128];
  ASSERT_EQ(KVFormatErrorMessage(KV_E_INCORRECT_PIN + 2, text, sizeof text), KV_S_SUCCESS);
  EXPECT_NE(std::string(text).find('2'), std::string::npos);  // the tries left, as the text shows them

  // The developer PIN has tries of its own, and the block outlives a restart.
  EXPECT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_S_SUCCESS);
  KVClose(ctx);
  daemon.Stop();
  daemon.Start();
  OpenToken again;
  EXPECT_EQ(KVVerifyPin(again.Get(), Pin(userPin), 8, KV_USER_PIN), KV_E_PIN_BLOCKED);
}

// Big-endian value bytes of a key-file item at `offset` whose length is `length`.
BIGNUM* Number(const uint8_t* file, size_t offset, size_t length) { return BN_bin2bn(file + offset + 4, static_cast<int>(length), nullptr); }

TEST(CardOsDevice, GeneratedKeyFiles) {
  TokenDaemon daemon(1);
  OpenToken token;
  KVContext* ctx = token.Get();
  ASSERT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_S_SUCCESS);
  struct Size {
    uint32_t bits, publicSize, privateSize;
    const char *publicId, *privateId;
  } sizes[] = {{512, 76, 180, "0001", "0002"}, {1024, 140, 340, "0003", "0004"}};
  for (const Size& s : sizes) {
    uint8_t publicKey[300], privateKey[700];
    uint32_t publicLength = sizeof publicKey, privateLength = sizeof privateKey;
    ASSERT_EQ(KVGenRsaKey(ctx, s.bits, 65537, s.publicId, s.privateId, publicKey, &publicLength, privateKey,
                          &privateLength),
              KV_S_SUCCESS);
    EXPECT_EQ(publicLength, s.publicSize);
    EXPECT_EQ(privateLength, s.privateSize);
    const uint32_t n = s.bits / 8, h = n / 2;
    // After the modulus item (4 + n bytes) comes an item with header 00 00 00 04, holding 65537 as
    // 00 01 00 01.
    EXPECT_EQ(Bytes(publicKey + n + 4, publicKey + n + 12), (Bytes{0, 0, 0, 4, 0, 1, 0, 1}));
    EXPECT_EQ(privateKey[0], 1);  // the first private item carries tag 1

    BIGNUM* modulus = Number(publicKey, 0, n);
    BIGNUM* p = Number(privateKey, 0, h);
    // q follows p's item, whose 4-byte header comes before its h bytes.
    BIGNUM* q = Number(privateKey, h + 4, h);
    BIGNUM* product = BN_new();
    BN_CTX* bn = BN_CTX_new();
    ASSERT_EQ(BN_mul(product, p, q, bn), 1);
    EXPECT_EQ(BN_cmp(product, modulus), 0) << s.bits;
    // p × q must equal the modulus, and the modulus must have exactly the requested bit length.
    EXPECT_EQ(BN_num_bits(modulus), static_cast<int>(s.bits));
    for (BIGNUM* b : {modulus, p, q, product}) BN_free(b);
    BN_CTX_free(bn);

    // The low id byte is the last digit of the id, which holds for 0001 and 0003; the size fits
    // one byte for 76 and 140.
    EXPECT_EQ(FileInfo(ctx, s.publicId), (Bytes{static_cast<uint8_t>(s.publicId[3] - '0'), 0,
                                                 static_cast<uint8_t>(s.publicSize), 0, FILE_TYPE_RSA_PUBLIC}));
    const Bytes privateInfo = FileInfo(ctx, s.privateId);
    ASSERT_EQ(privateInfo.size(), 5u);
    // The private size needs two bytes for 340.
    EXPECT_EQ(privateInfo[2] | privateInfo[3] << 8, static_cast<int>(s.privateSize));
    EXPECT_EQ(privateInfo[4], FILE_TYPE_RSA_PRIVATE);
  }
}

TEST(CardOsDevice, TheTokenKeepsItsStateAcrossARestart) {
  TokenDaemon daemon(1);
  const std::string devPin(24, 'R');
  {
    OpenToken token;
    KVContext* ctx = token.Get();
    // Sets a new root developer PIN with 9 tries.
    ASSERT_EQ(KVChangePin(ctx, Pin(kDefaultDevPin), 24, Pin(devPin), 24, KV_DEV_PIN, 9), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateDir(ctx, "0A00", 2000, KV_SUB_DIR), KV_S_SUCCESS);
    ASSERT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateFile(ctx, "0A01", 64, FILE_TYPE_DATA), KV_S_SUCCESS);
    ASSERT_EQ(KVChangeDir(ctx, "\\"), KV_S_SUCCESS);
    // The old default PIN is now wrong in the root: 8 tries left. The right PIN on the next line
    // restores 9.
    EXPECT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_E_INCORRECT_PIN + 8);
    ASSERT_EQ(VerifyDev(ctx, devPin), KV_S_SUCCESS);
    const uint8_t atr[4] = {0x3B, 0x9F, 0x00, 0x01};
    // The ATR needs the root's developer PIN: the library's setting (the default PIN)
    // does not match it any more, so the verification it sends fails and the ATR is refused.
    EXPECT_EQ(KVControl(ctx, KV_SET_DEVICE_ATR, atr, 4, nullptr, 0, nullptr), KV_E_DEVPIN_NOT_CHECK);
    ASSERT_EQ(VerifyDev(ctx, devPin), KV_S_SUCCESS);
    ASSERT_EQ(KVControl(ctx, KV_SET_CUSTOMER_NAME, Pin("customer seed"), 13, nullptr, 0, nullptr), KV_S_SUCCESS);
    ASSERT_EQ(KVControl(ctx, KV_SET_DEVICE_TYPE, Bytes{KV_TOKEN_TYPE_PKI}.data(), 1, nullptr, 0, nullptr), KV_S_SUCCESS);
    EXPECT_EQ(VerifyDev(ctx, "wrong-wrong-wrong-wrong!"), KV_E_INCORRECT_PIN + 8);  // 9 after the last right PIN
  }
  // The outer token has been closed, so a fresh open reads the customer value back.
  const uint32_t customerBefore = [] {
    OpenToken token;
    return token->dwCustomer;
  }();
  EXPECT_NE(customerBefore, 0u);

  daemon.Stop();
  daemon.Start();
  OpenToken token;
  KVContext* ctx = token.Get();
  EXPECT_EQ(token->dwCustomer, customerBefore);
  uint8_t type = 0;
  ASSERT_EQ(KVControl(ctx, KV_GET_DEVICE_TYPE, nullptr, 0, &type, 1, nullptr), KV_S_SUCCESS);
  EXPECT_EQ(type, KV_TOKEN_TYPE_PKI);
  // The daemon starts in the root with nothing verified; the tries left are kept.
  EXPECT_EQ(KVCreateFile(ctx, "0011", 1, FILE_TYPE_DATA), KV_E_DEVPIN_NOT_CHECK);
  // The count goes on from the 8 left before the restart: 7.
  EXPECT_EQ(VerifyDev(ctx, kDefaultDevPin), KV_E_INCORRECT_PIN + 7);
  EXPECT_EQ(VerifyDev(ctx, devPin), KV_S_SUCCESS);
  ASSERT_EQ(KVChangeDir(ctx, "\\0A00"), KV_S_SUCCESS);
  EXPECT_EQ(FileInfo(ctx, "0A01"), (Bytes{0x01, 0x0A, 64, 0, FILE_TYPE_DATA}));
  // The directory loses 102 to itself and 80 to its file (64 + 16).
  EXPECT_EQ(FreeSpace(ctx), 2000u - 102 - 80);
}

TEST(CardOsDevice, SetAtrWithTheDeveloperPinOfTheSetting) {
  TokenDaemon daemon(1);
  kv::platform::testing::TempDir config;
  // With XDG_CONFIG_HOME pointing into the temporary folder, the settings file is looked for
  // there.
  kv::platform::testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
  const uint8_t atr[16] = {0x3B, 0x6A, 0x00, 0x00, 'K', 'V'};
  {
    OpenToken token;
    // No settings file exists yet, so the default PIN is sent; it still matches the root's
    // developer PIN.
    EXPECT_EQ(KVControl(token.Get(), KV_SET_DEVICE_ATR, atr, 6, nullptr, 0, nullptr), KV_S_SUCCESS);
    const std::string devPin = "my developer PIN";
    std::string padded = devPin;
    // Padded with zeros to 24, matching the padding DeveloperPinFromSettings gives the setting's
    // value.
    padded.resize(24, '\0');
    ASSERT_EQ(KVChangePin(token.Get(), Pin(kDefaultDevPin), 24, Pin(padded), 24, KV_DEV_PIN, 10), KV_S_SUCCESS);
    std::filesystem::create_directories(config.Path() / "kv520");
    std::ofstream(config.Path() / "kv520" / "kv520_32.ini") << "[KVControl]\nDeveloperPin=" << devPin << "\n";
    // The setting now matches the new PIN, so the 16-byte ATR is accepted.
    EXPECT_EQ(KVControl(token.Get(), KV_SET_DEVICE_ATR, atr, 16, nullptr, 0, nullptr), KV_S_SUCCESS);
  }
  OpenToken token;  // the open reads the new ATR
  EXPECT_EQ(Bytes(token->bAtr, token->bAtr + 16), Bytes(atr, atr + 16));
}

}  // namespace
