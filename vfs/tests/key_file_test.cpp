// RSA key files: layout helpers, generation into an image and a cross-check of the
// generated numbers with OpenSSL, in this process and with the openssl program.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include "test_support.h"
#include "vfs/bignum.h"
#include "vfs/key_file.h"
#include "vfs/key_file_image.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;
using vfs_test::Bytes;

// Lets a unique_ptr free an EVP_PKEY with EVP_PKEY_free, so keys made below are released on every
// exit path, including the early return of a failed ASSERT.
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
// Same as PkeyDeleter, for key contexts, which are freed with EVP_PKEY_CTX_free.
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// Reads a big-endian unsigned byte string into a new BIGNUM. Leading zero bytes add no value, so a
// right-aligned, zero-padded field reads back as the plain number.
BignumPtr Number(const uint8_t* bigEndian, size_t length) {
  return BignumPtr(BN_bin2bn(bigEndian, static_cast<int>(length), nullptr));
}

// The numbers of a key pair read back from its two files.
struct KeyNumbers {
  // n and e come from the public file; the other five come from the private file in this order.
  BignumPtr n, e, p, q, dmp1, dmq1, iqmp;
};

// The public file is two items back to back, the modulus and then the exponent. The private file
// is five items, walked one after another by their full size. The bytes are taken by value because
// KeyFileItem is built from a non-const pointer.
KeyNumbers ReadKeyFiles(Bytes publicFile, Bytes privateFile) {
  KeyNumbers key;
  KeyFileItem modulus(publicFile.data());
  // An item's value starts 4 bytes after its head, as ItemHeadsAndByteHelpers shows. So the
  // exponent's head starts right where the modulus value ends.
  KeyFileItem exponent(modulus.Value() + modulus.GetLength());
  key.n = Number(modulus.Value(), modulus.GetLength());
  key.e = Number(exponent.Value(), exponent.GetLength());
  BignumPtr* parts[] = {&key.p, &key.q, &key.dmp1, &key.dmq1, &key.iqmp};
  uint8_t* at = privateFile.data();
  for (BignumPtr* part : parts) {
    KeyFileItem item(at);
    *part = Number(item.Value(), item.GetLength());
    // Size() covers the head and the value. In a 1024-bit private file that is 4 + 64 = 68 bytes,
    // the stride checked in WritesBothKeyFilesOf1024Bits.
    at += item.Size();
  }
  return key;
}

// Each item adds a 4-byte head. Public: 1024 bits gives 128 modulus bytes + 4 exponent bytes + 2 ×
// 4 = 140. Private: five numbers of bits/16 bytes each, so 1024 bits gives 5 × (64 + 4) = 340.
TEST(KeyFileLayout, SizesOfTheThreeKeyLengths) {
  struct Case {
    uint32_t bits, publicSize, privateSize;
  };
  for (const Case c : {Case{512, 76, 180}, Case{1024, 140, 340}, Case{2048, 268, 660}}) {
    EXPECT_EQ(PublicKeyFileSize(c.bits / 8, 4), c.publicSize) << c.bits;
    EXPECT_EQ(PrivateKeyFileSize(c.bits / 16), c.privateSize) << c.bits;
  }
  // With a 3-byte exponent the size is 128 + 3 + 8 = 139.
  EXPECT_EQ(PublicKeyFileSize(128, 3), 139u);
}

// A head is a 2-byte tag followed by a 2-byte length. The two fields use opposite byte orders.
TEST(KeyFileLayout, ItemHeadsAndByteHelpers) {
  uint8_t head[6] = {};
  KeyFileItem item(head);
  item.SetTag(0x0201);
  item.SetLength(0x0304);
  EXPECT_EQ(head[0], 0x01);  // tag little-endian
  EXPECT_EQ(head[1], 0x02);
  EXPECT_EQ(head[2], 0x03);  // length big-endian
  EXPECT_EQ(head[3], 0x04);
  EXPECT_EQ(item.GetTag(), 0x0201);
  EXPECT_EQ(item.GetLength(), 0x0304);
  EXPECT_EQ(item.Value(), head + 4);

  const uint8_t source[4] = {1, 2, 3, 4};
  uint8_t reversed[4] = {};
  CopyReversed(reversed, source, 4);
  EXPECT_EQ(std::memcmp(reversed, "\x04\x03\x02\x01", 4), 0);
  // A zero count must touch neither buffer.
  CopyReversed(reversed, source, 0);  // nothing to copy

  // AllBytesEqual(data, value, count) holds when each of the count bytes equals value. A zero
  // count holds for any data.
  EXPECT_TRUE(AllBytesEqual("\0\0\0", 0, 3));
  EXPECT_FALSE(AllBytesEqual("\0\0\1", 0, 3));
  EXPECT_TRUE(AllBytesEqual("x", 0, 0));
}

// 0xFFFFFFFF × 0x10001 = 0xFFFFFFFF0000 + 0xFFFFFFFF = 0x10000FFFEFFFF. BN_bn2hex pads to whole
// bytes, hence the leading 0.
TEST(KeyFileLayout, BnMultiply) {
  BignumPtr a(BN_new()), b(BN_new());
  ASSERT_TRUE(BN_set_word(a.get(), 0xFFFFFFFFu));
  ASSERT_TRUE(BN_set_word(b.get(), 0x10001u));
  const BignumPtr product = BnMultiply(a.get(), b.get());
  ASSERT_TRUE(product);
  // BN_bn2hex allocates the text, which OPENSSL_free releases.
  char* hex = BN_bn2hex(product.get());
  EXPECT_STREQ(hex, "010000FFFEFFFF");
  OPENSSL_free(hex);
}

// A key whose numbers are given outright: the image builder only copies them.
PkeyPtr KeyFromNumbers(unsigned long dmp1) {
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  BignumPtr n(BN_new()), e(BN_new()), d(BN_new()), p(BN_new()), q(BN_new()), e1(BN_new()), e2(BN_new()),
      c(BN_new());
  BN_set_word(p.get(), 0xFF01);
  BN_set_word(q.get(), 0xFE03);
  // n = 0xFF01 × 0xFE03 = 0xFD05FB03, which fits in 32 bits. This is the modulus expected in the
  // public image below.
  BN_set_word(n.get(), 0xFF01ul * 0xFE03ul);
  BN_set_word(e.get(), 65537);
  BN_set_word(d.get(), 3);
  // Only the first CRT exponent is chosen by the caller. A value of 0x05 shows how a one-byte
  // number is padded.
  BN_set_word(e1.get(), dmp1);
  BN_set_word(e2.get(), 0x1234);
  BN_set_word(c.get(), 0xABCD);
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, e1.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, e2.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, c.get());
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                 OSSL_PARAM_free);
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  // EVP_PKEY_KEYPAIR imports both the public and the private numbers. On failure key stays null,
  // and the caller's ASSERT_TRUE(key) stops.
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()), 1);
  return PkeyPtr(key);
}

TEST(KeyFileImage, ShortNumbersArePaddedWithLeadingZeros) {
  const PkeyPtr key = KeyFromNumbers(0x05);
  ASSERT_TRUE(key);
  // Each of the five numbers is written right-aligned into a 4-byte field.
  const PrivateKeyFileImage image(key.get(), 4);
  ASSERT_TRUE(image.IsValid());
  // PrivateKeyFileSize(4) = 5 × (4 + 4) = 40 bytes.
  ASSERT_EQ(image.Size(), PrivateKeyFileSize(4));
  // Only the first item carries tag 0x0001, stored little-endian as 01 00. Every length is 0x0004,
  // stored big-endian.
  const uint8_t expected[] = {
      0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0xFF, 0x01,  // p, tag 1
      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xFE, 0x03,  // q
      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05,  // d mod (p - 1), one significant byte
      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x12, 0x34,  // d mod (q - 1)
      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xAB, 0xCD,  // q^-1 mod p
  };
  EXPECT_EQ(Bytes(image.Data(), image.Data() + image.Size()), Bytes(std::begin(expected), std::end(expected)));

  // A 4-byte modulus field and a 4-byte exponent field. 65537 is written as 00 01 00 01.
  const PublicKeyFileImage publicImage(key.get(), 4, 4);
  ASSERT_TRUE(publicImage.IsValid());
  const uint8_t expectedPublic[] = {0x00, 0x00, 0x00, 0x04, 0xFD, 0x05, 0xFB, 0x03,
                                    0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01};
  EXPECT_EQ(Bytes(publicImage.Data(), publicImage.Data() + publicImage.Size()),
            Bytes(std::begin(expectedPublic), std::end(expectedPublic)));

  // A number that does not fit its field makes no image.
  EXPECT_FALSE(PrivateKeyFileImage(key.get(), 1).IsValid());
  // A null key makes no image.
  EXPECT_FALSE(PublicKeyFileImage(nullptr, 4, 4).IsValid());
}

// Copies the file's data so that it outlives later changes to the image.
Bytes FileBytes(const CFileHeader* file) { return Bytes(file->GetData(), file->GetData() + file->GetSize()); }

TEST(GenerateRsaKeyPair, WritesBothKeyFilesOf1024Bits) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.CreateFolder(0x0001, 1000), VFS_OK);
  ASSERT_EQ(image.ChangeDir("0001"), VFS_OK);
  // The copy starts unmodified, so IsModified below reflects only GenerateRsaKeyPair. It is
  // navigated again from its root.
  CKV520Vfs fresh(image);
  ASSERT_EQ(fresh.ChangeDir("0001"), VFS_OK);
  ASSERT_EQ(fresh.GenerateRsaKeyPair(0x0010, 0x0011, 1024), VFS_OK);
  EXPECT_TRUE(fresh.IsModified());
  // Generation leaves no handle open.
  EXPECT_TRUE(fresh.GetOpenFiles().empty());

  const CFileHeader* publicFile = fresh.FindFile(0x0010);
  const CFileHeader* privateFile = fresh.FindFile(0x0011);
  ASSERT_NE(publicFile, nullptr);
  ASSERT_NE(privateFile, nullptr);
  EXPECT_EQ(publicFile->GetType(), FILE_TYPE_RSA_PUBLIC);
  EXPECT_EQ(privateFile->GetType(), FILE_TYPE_RSA_PRIVATE);
  ASSERT_EQ(publicFile->GetSize(), 140u);
  ASSERT_EQ(privateFile->GetSize(), 340u);
  const Bytes pub = FileBytes(publicFile);
  const Bytes pri = FileBytes(privateFile);
  EXPECT_EQ(Bytes(pub.begin(), pub.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x80}));
  // A first modulus byte of 0x80 or more means the top bit is set, so n has the full 1024 bits.
  EXPECT_GE(pub[4], 0x80);  // the modulus fills its 128 bytes
  // Bytes 132 to 139 are the exponent item: length 4, value 65537.
  EXPECT_EQ(Bytes(pub.begin() + 132, pub.end()), (Bytes{0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x01}));
  // The first private item has tag 0x0001 and length 0x40 = 64 bytes, which is 1024 / 16.
  EXPECT_EQ(Bytes(pri.begin(), pri.begin() + 4), (Bytes{0x01, 0x00, 0x00, 0x40}));
  for (size_t item = 1; item < 5; ++item) {
    // Items 1 to 4 start at item × 68 and carry tag 0.
    EXPECT_EQ(Bytes(pri.begin() + item * 68, pri.begin() + item * 68 + 4), (Bytes{0x00, 0x00, 0x00, 0x40})) << item;
  }
  // The folder header takes 102 bytes. Each file takes its size plus 16, so 140 + 16 = 156 and 340
  // + 16 = 356.
  EXPECT_EQ(fresh.GetCurrentFolder()->GetFreeSize(), 1000u - 102 - 156 - 356);

  const KeyNumbers key = ReadKeyFiles(pub, pri);
  const BignumPtr product = BnMultiply(key.p.get(), key.q.get());
  ASSERT_TRUE(product);
  EXPECT_EQ(BN_cmp(product.get(), key.n.get()), 0);
  EXPECT_EQ(BN_num_bits(key.n.get()), 1024);
}

TEST(GenerateRsaKeyPair, SmallestKeyLength) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0011, 512), VFS_OK);
  EXPECT_EQ(image.FindFile(0x0010)->GetSize(), 76u);
  EXPECT_EQ(image.FindFile(0x0011)->GetSize(), 180u);
}

// Only 512, 1024 and 2048 bits are accepted. Each refusal below leaves the key files uncreated.
TEST(GenerateRsaKeyPair, RefusalsCreateNothingNew) {
  CKV520Vfs image(0);
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0011, 768), VFS_E_INVALID_LENGTH);
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0011, 4096), VFS_E_INVALID_LENGTH);
  EXPECT_EQ(image.GetFirstEntry(), nullptr);

  CFileHeader* file = nullptr;
  ASSERT_EQ(image.AddFile(0x0020, FILE_TYPE_RSA_PUBLIC, 100, &file), VFS_OK);
  ASSERT_EQ(image.AddFile(0x0021, FILE_TYPE_DATA, 200, &file), VFS_OK);
  ASSERT_EQ(image.CreateFolder(0x0022, 200), VFS_OK);
  // An existing public file of 100 bytes is smaller than the 140 bytes needed.
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0020, 0x0011, 1024), VFS_E_SIZE_MISMATCH);
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0021, 0x0011, 1024), VFS_E_TYPE_MISMATCH);
  // The ID belongs to a folder, and 0x3F00 is the root's ID. Both count as taken.
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0022, 0x0011, 1024), VFS_E_EXISTS);
  EXPECT_EQ(image.GenerateRsaKeyPair(0x3F00, 0x0011, 1024), VFS_E_EXISTS);
  EXPECT_EQ(image.FindFile(0x0011), nullptr);
  // The private file's refusal keeps the public file made just before.
  EXPECT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0022, 1024), VFS_E_EXISTS);
  ASSERT_NE(image.FindFile(0x0010), nullptr);
  EXPECT_EQ(image.FindFile(0x0010)->GetSize(), 140u);
}

// An existing public file that is large enough is reused in place, keeping its header and its
// 200-byte size. Only the first 140 bytes are rewritten.
TEST(GenerateRsaKeyPair, LargerExistingFileKeepsItsTail) {
  CKV520Vfs image(0);
  CFileHeader* publicFile = nullptr;
  ASSERT_EQ(image.AddFile(0x0010, FILE_TYPE_RSA_PUBLIC, 200, &publicFile), VFS_OK);
  std::memset(publicFile->GetData(), 0xAB, 200);
  ASSERT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0011, 1024), VFS_OK);
  EXPECT_EQ(image.FindFile(0x0010), publicFile);
  EXPECT_EQ(publicFile->GetSize(), 200u);
  EXPECT_EQ(Bytes(publicFile->GetData(), publicFile->GetData() + 4), (Bytes{0x00, 0x00, 0x00, 0x80}));
  EXPECT_TRUE(AllBytesEqual(publicFile->GetData() + 140, 0xAB, 60));
  // The modulus bytes were overwritten, so they are no longer all 0xAB.
  EXPECT_FALSE(AllBytesEqual(publicFile->GetData() + 4, 0xAB, 128));
}

// Builds the full private key from the two files' numbers: d = e^-1 mod lcm(p - 1, q - 1).
PkeyPtr KeyFromFiles(const KeyNumbers& key) {
  // p1 and q1 are copies, so subtracting 1 leaves key.p and key.q intact. lcm is phi / gcd(p − 1,
  // q − 1).
  BignumPtr p1(BN_dup(key.p.get())), q1(BN_dup(key.q.get())), gcd(BN_new()), lcm(BN_new()), phi(BN_new()),
      d(BN_new());
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  BN_sub_word(p1.get(), 1);
  BN_sub_word(q1.get(), 1);
  BN_mul(phi.get(), p1.get(), q1.get(), ctx.get());
  BN_gcd(gcd.get(), p1.get(), q1.get(), ctx.get());
  BN_div(lcm.get(), nullptr, phi.get(), gcd.get(), ctx.get());
  // BN_mod_inverse returns null when e has no inverse modulo lcm.
  EXPECT_NE(BN_mod_inverse(d.get(), key.e.get(), lcm.get(), ctx.get()), nullptr);

  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, key.n.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, key.e.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, key.p.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, key.q.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, key.dmp1.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, key.dmq1.get());
  OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, key.iqmp.get());
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                 OSSL_PARAM_free);
  // The same import as KeyFromNumbers, now with the numbers read back from the files and the
  // computed d.
  const PkeyCtxPtr keyCtx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* made = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(keyCtx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(keyCtx.get(), &made, EVP_PKEY_KEYPAIR, params.get()), 1);
  return PkeyPtr(made);
}

// std::system returns a wait status. A command that exits normally yields its exit code; one that
// does not yields -1.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GenerateRsaKeyPair, KeyFilesFormAKeyThatOpensslAccepts) {
  CKV520Vfs image(0);
  ASSERT_EQ(image.GenerateRsaKeyPair(0x0010, 0x0011, 1024), VFS_OK);
  const KeyNumbers numbers = ReadKeyFiles(FileBytes(image.FindFile(0x0010)), FileBytes(image.FindFile(0x0011)));
  const PkeyPtr key = KeyFromFiles(numbers);
  ASSERT_TRUE(key);

  // In this process: the full key check (primes, modulus, exponents, CRT numbers).
  const PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  // EVP_PKEY_check returns 1 only when the whole key is consistent.
  EXPECT_EQ(EVP_PKEY_check(check.get()), 1);

  // With the openssl program: the key checks out and a message makes the round trip.
  vfs_test::TempDir dir;
  const std::string keyPem = dir.File("key.pem"), pubPem = dir.File("pub.pem");
  {
    // The BIOs live in a block so that they are freed, closing their files, before the openssl
    // program reads them.
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new_file(keyPem.c_str(), "w"), BIO_free);
    ASSERT_TRUE(out);
    ASSERT_EQ(PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new_file(pubPem.c_str(), "w"), BIO_free);
    ASSERT_EQ(PEM_write_bio_PUBKEY(pub.get(), key.get()), 1);
  }
  vfs_test::WriteBytes(dir.File("message"), Bytes{'k', 'v', '5', '2', '0', ' ', 'r', 'o', 'u', 'n', 'd'});
  EXPECT_EQ(RunCommand("openssl pkey -in " + keyPem + " -check -noout >/dev/null 2>&1"), 0);
  // Encrypts with the public key alone and decrypts with the private key. Matching plaintext
  // proves the two files belong together.
  ASSERT_EQ(RunCommand("openssl pkeyutl -encrypt -pubin -inkey " + pubPem + " -in " + dir.File("message") + " -out " +
                dir.File("cipher") + " 2>/dev/null"),
            0);
  ASSERT_EQ(RunCommand("openssl pkeyutl -decrypt -inkey " + keyPem + " -in " + dir.File("cipher") + " -out " +
                dir.File("plain") + " 2>/dev/null"),
            0);
  EXPECT_EQ(vfs_test::ReadBytes(dir.File("plain")), vfs_test::ReadBytes(dir.File("message")));
  EXPECT_EQ(BN_num_bits(numbers.n.get()), 1024);
  EXPECT_TRUE(BN_is_word(numbers.e.get(), 65537));
}

}  // namespace
