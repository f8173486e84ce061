// Key-file lookup and parsing as the RSA calls see it: missing files, wrong file types,
// key lengths that differ from the mode, and damaged files of every form.
#include <gtest/gtest.h>

#include <functional>

#include "cardos_crypto/rsa_calls.h"
#include "cardos_crypto/rsa_key.h"
#include "rsa_test_keys.h"
#include "vfs/file_header.h"

namespace {

using KV520::VFS_E_BAD_KEY_FILE;
using KV520::VFS_E_FILE_NOT_FOUND;
using KV520::VFS_E_KEY_LENGTH;
using KV520::VFS_E_WRONG_FILE_TYPE;
using KV520::VFS_OK;

// Identifier of the damaged file. Each case puts it on a fresh card.
constexpr uint16_t kDamagedId = 0x4001;

// Status of a public-key call (encryption) and of a private-key call (decryption) naming
// the file, with a mode for the key length in bytes.
KV520::VfsResult PublicCall(const KV520::CVirtualFileSystem& card, uint16_t id, uint32_t k) {
  // Ten bytes fit under the PKCS#1 limit of every key size. Mode 0x12 is the 512-bit code with
  // PKCS#1, and 0x02 is the 1024-bit code with PKCS#1.
  Bytes data(10, 0x01);
  return RsaPublicEncrypt(card, k == 64 ? 0x12 : 0x02, id, data);
}

KV520::VfsResult PrivateCall(const KV520::CVirtualFileSystem& card, uint16_t id, uint32_t k) {
  // An all-zero raw block is below any modulus, so only a key-file or mode problem can make this
  // call fail.
  Bytes data(k, 0x00);
  return RsaPrivateDecrypt(card, k == 64 ? 0x10 : 0x00, id, data);
}

TEST(RsaKeyFiles, LookupAndKeyLength) {
  const TestRsaKey& key = TestKey(512);
  auto card = CardWithKey(key);
  EXPECT_EQ(PublicCall(*card, 0x7777, 64), VFS_E_FILE_NOT_FOUND);
  EXPECT_EQ(PrivateCall(*card, 0x7777, 64), VFS_E_FILE_NOT_FOUND);
  // A private-key file or a plain data file named in a public-key call gives
  // VFS_E_WRONG_FILE_TYPE, not VFS_E_FILE_NOT_FOUND.
  EXPECT_EQ(PublicCall(*card, kCrtId, 64), VFS_E_WRONG_FILE_TYPE);
  EXPECT_EQ(PublicCall(*card, kDataId, 64), VFS_E_WRONG_FILE_TYPE);
  EXPECT_EQ(PrivateCall(*card, kPublicId, 64), VFS_E_WRONG_FILE_TYPE);
  // A folder is not a key file.
  ASSERT_EQ(card->CreateFolder(0x5001, 200), VFS_OK);
  // The folder is reported as not found rather than as the wrong file type.
  EXPECT_EQ(PublicCall(*card, 0x5001, 64), VFS_E_FILE_NOT_FOUND);
  // 1024-bit modes with the 512-bit files.
  EXPECT_EQ(PublicCall(*card, kPublicId, 128), VFS_E_KEY_LENGTH);
  EXPECT_EQ(PrivateCall(*card, kCrtId, 128), VFS_E_KEY_LENGTH);
  EXPECT_EQ(PrivateCall(*card, kExponentId, 128), VFS_E_KEY_LENGTH);
  // Keys are looked up in the current folder only.
  ASSERT_EQ(card->EnterFolder(0x5001), VFS_OK);
  EXPECT_EQ(PublicCall(*card, kPublicId, 64), VFS_E_FILE_NOT_FOUND);
}

// A damaged copy of a good file, and the status its loader gives.
struct Damage {
  const char* name;
  uint8_t type;
  // Builds the file contents from the good 512-bit key files.
  std::function<Bytes(const TestRsaKey&)> make;
  KV520::VfsResult expected;
};

// Gives the first length bytes; length must not exceed the size of bytes.
Bytes Cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The items of a five-item private-key file (values only).
std::vector<Bytes> CrtValues(const TestRsaKey& key) {
  std::vector<Bytes> values;
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    // Each item starts with a 2-byte tag and then a big-endian 2-byte length. In the 512-bit file
    // p has 32 bytes, so the next item starts at 4 + 32 = 36.
    const size_t length = static_cast<size_t>(key.crtFile[at + 2] << 8 | key.crtFile[at + 3]);
    values.emplace_back(key.crtFile.begin() + at + 4, key.crtFile.begin() + at + 4 + length);
    at += 4 + length;
  }
  return values;
}

// These cases show the rules the loaders apply. The public modulus must be tagged 0 and be exactly
// k bytes. The public exponent may be 1 byte but not 0 or 5 bytes. In the five-item file the first
// item is tagged 1 and each item must be the right size. In the two-item file the modulus is
// tagged 0 and the exponent must be a full k bytes. Bytes after the last item are ignored.
const Damage kDamages[] = {
    {"public: extra bytes after the items are ignored", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) { return Join({key.publicFile, Bytes(9, 0xEE)}); }, VFS_OK},
    {"public: empty", KV520::FILE_TYPE_RSA_PUBLIC, [](const TestRsaKey&) { return Bytes(); }, VFS_E_BAD_KEY_FILE},
    {"public: exponent value cut short", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) { return Cut(key.publicFile, key.publicFile.size() - 1); }, VFS_E_BAD_KEY_FILE},
    {"public: exponent head cut short", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) { return Cut(key.publicFile, 4 + 64 + 3); }, VFS_E_BAD_KEY_FILE},
    {"public: modulus tagged 1", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) {
       Bytes file = key.publicFile;
       // Byte 0 is the low byte of the first item's tag, because KeyItem writes the tag low byte
       // first.
       file[0] = 1;
       return file;
     },
     VFS_E_BAD_KEY_FILE},
    {"public: exponent of 5 bytes", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) {
       // The first 68 bytes are the modulus item (4-byte head and 64-byte value), and a new
       // exponent item follows it.
       return Join({Cut(key.publicFile, 68), KeyItem(0, {0x00, 0x00, 0x01, 0x00, 0x01})});
     },
     VFS_E_BAD_KEY_FILE},
    {"public: exponent of 0 bytes", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) { return Join({Cut(key.publicFile, 68), KeyItem(0, {})}); }, VFS_E_BAD_KEY_FILE},
    {"public: exponent of 1 byte", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey& key) { return Join({Cut(key.publicFile, 68), KeyItem(0, {0x03})}); }, VFS_OK},
    {"public: modulus of 100 bytes", KV520::FILE_TYPE_RSA_PUBLIC,
     [](const TestRsaKey&) { return Join({KeyItem(0, Bytes(100, 0xC5)), KeyItem(0, {0x01, 0x00, 0x01})}); },
     VFS_E_BAD_KEY_FILE},
    {"private: five items, last cut short", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) { return Cut(key.crtFile, key.crtFile.size() - 1); }, VFS_E_BAD_KEY_FILE},
    {"private: five items, p tagged 0", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) {
       Bytes file = key.crtFile;
       file[0] = 0;
       return file;
     },
     VFS_E_BAD_KEY_FILE},
    {"private: five items, q one byte short", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) {
       const std::vector<Bytes> v = CrtValues(key);
       // q is cut to 31 bytes while p keeps 32, and the tags stay correct.
       return Join({KeyItem(1, v[0]), KeyItem(0, Cut(v[1], 31)), KeyItem(0, v[2]), KeyItem(0, v[3]),
                    KeyItem(0, v[4])});
     },
     VFS_E_BAD_KEY_FILE},
    {"private: five items of a size not allowed", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey&) {
       // Five well-tagged 40-byte items are still refused for a 64-byte key.
       return Join({KeyItem(1, Bytes(40, 1)), KeyItem(0, Bytes(40, 1)), KeyItem(0, Bytes(40, 1)),
                    KeyItem(0, Bytes(40, 1)), KeyItem(0, Bytes(40, 1))});
     },
     VFS_E_BAD_KEY_FILE},
    {"private: two items, exponent one byte short", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) { return Join({Cut(key.exponentFile, 68), KeyItem(0, Bytes(63, 0x11))}); },
     VFS_E_BAD_KEY_FILE},
    {"private: two items, modulus tagged 1", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) {
       Bytes file = key.exponentFile;
       file[0] = 1;
       return file;
     },
     VFS_E_BAD_KEY_FILE},
    {"private: the modulus alone", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) { return Cut(key.exponentFile, 68); }, VFS_E_BAD_KEY_FILE},
    {"private: two items, extra bytes ignored", KV520::FILE_TYPE_RSA_PRIVATE,
     [](const TestRsaKey& key) { return Join({key.exponentFile, Bytes(3, 0)}); }, VFS_OK},
};

TEST(RsaKeyFiles, DamagedFilesGiveBadKeyFile) {
  const TestRsaKey& key = TestKey(512);
  for (const Damage& damage : kDamages) {
    KV520::CKV520Vfs card(0);
    // A fresh card per case keeps one damaged file from affecting the next case.
    AddFile(card, kDamagedId, damage.type, damage.make(key));
    const bool isPublic = damage.type == KV520::FILE_TYPE_RSA_PUBLIC;
    if (isPublic) {
      RsaPublicKey loaded;
      EXPECT_EQ(LoadPublicKey(card, kDamagedId, 64, loaded), damage.expected) << damage.name;
    } else {
      RsaPrivateKey loaded;
      EXPECT_EQ(LoadPrivateKey(card, kDamagedId, 64, loaded), damage.expected) << damage.name;
    }
    const KV520::VfsResult viaCall = isPublic ? PublicCall(card, kDamagedId, 64) : PrivateCall(card, kDamagedId, 64);
    // The call's status is checked only for failing cases; a file that loads is only required to
    // load.
    if (damage.expected != VFS_OK) {
      EXPECT_EQ(viaCall, damage.expected) << damage.name;
    }
  }
}

TEST(RsaKeyFiles, ParsedButBrokenNumbersFailTheOperation) {
  const TestRsaKey& key = TestKey(512);
  const std::vector<Bytes> v = CrtValues(key);
  // An even prime or an even modulus parses but cannot be computed with.
  Bytes evenPrime = v[0];
  // Index 31 is the last, least significant byte of the big-endian p, so clearing its low bit
  // makes p even.
  evenPrime[31] &= 0xFE;
  const Bytes evenP = Join({KeyItem(1, evenPrime), KeyItem(0, v[1]), KeyItem(0, v[2]), KeyItem(0, v[3]),
                            KeyItem(0, v[4])});
  Bytes evenModulus = key.exponentFile;
  // Offset 4 + 63 is the last byte of the modulus value in the two-item file.
  evenModulus[4 + 63] &= 0xFE;
  // A modulus with a leading zero byte is not a 64-byte key.
  Bytes shortModulus = key.publicFile;
  // Zeroing the top byte keeps the item 64 bytes long, so the file still parses.
  shortModulus[4] = 0x00;

  KV520::CKV520Vfs card(0);
  AddFile(card, 0x4001, KV520::FILE_TYPE_RSA_PRIVATE, evenP);
  AddFile(card, 0x4002, KV520::FILE_TYPE_RSA_PRIVATE, evenModulus);
  AddFile(card, 0x4003, KV520::FILE_TYPE_RSA_PUBLIC, shortModulus);
  CardDigestBuffer digest{};
  // Both broken private files fail with VFS_E_RSA_CRYPT when decrypting and VFS_E_RSA_SIGN when
  // signing, so the status depends on the call and not on which number is broken.
  for (uint16_t id : {uint16_t{0x4001}, uint16_t{0x4002}}) {
    Bytes block(64, 0x00);
    block[63] = 0x05;
    EXPECT_EQ(RsaPrivateDecrypt(card, 0x10, id, block), KV520::VFS_E_RSA_CRYPT) << id;
    Bytes toSign(20, 0x42);
    EXPECT_EQ(RsaSign(card, 0x12, id, toSign, digest), KV520::VFS_E_RSA_SIGN) << id;
  }
  Bytes data(10, 0x01);
  // The public file with a zeroed top modulus byte loads, but the operations on it fail with the
  // crypt and sign errors.
  EXPECT_EQ(RsaPublicEncrypt(card, 0x12, 0x4003, data), KV520::VFS_E_RSA_CRYPT);
  Bytes signature(64, 0x01);
  EXPECT_EQ(RsaVerify(card, 0x10, 0x4003, signature, digest), KV520::VFS_E_RSA_SIGN);
}

}  // namespace
