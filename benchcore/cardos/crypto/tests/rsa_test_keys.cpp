// Test RSA keys, their key files and the OpenSSL reference operations.
#include "rsa_test_keys.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "vfs/access_check.h"
#include "vfs/file_header.h"
#include "vfs/key_file_image.h"

namespace {

struct CtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

// Reads the named big-number parameter and writes it big-endian, zero-padded on the left to
// exactly length bytes. If the number does not fit, BN_bn2binpad returns -1 and the EXPECT fails.
// BN_clear_free wipes the number before freeing it.
Bytes Number(const EVP_PKEY* pkey, const char* name, size_t length) {
  BIGNUM* raw = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(pkey, name, &raw), 1) << name;
  Bytes value(length);
  EXPECT_EQ(BN_bn2binpad(raw, value.data(), static_cast<int>(length)), static_cast<int>(length)) << name;
  BN_clear_free(raw);
  return value;
}

// Each call makes a new random key. The exponent file is a modulus item followed by a
// private-exponent item, both tagged 0 and both k bytes long, so a 512-bit key gives 68 + 68 = 136
// bytes.
TestRsaKey Generate(uint32_t bits) {
  TestRsaKey key;
  key.bits = bits;
  key.pkey.reset(EVP_RSA_gen(bits));
  EXPECT_TRUE(key.pkey);
  const uint32_t k = bits / 8;
  const KV520::PublicKeyFileImage publicImage(key.pkey.get(), k, 4);
  const KV520::PrivateKeyFileImage privateImage(key.pkey.get(), k / 2);
  EXPECT_TRUE(publicImage.IsValid() && privateImage.IsValid());
  key.publicFile.assign(publicImage.Data(), publicImage.Data() + publicImage.Size());
  key.crtFile.assign(privateImage.Data(), privateImage.Data() + privateImage.Size());
  key.exponentFile = KeyItem(0, Number(key.pkey.get(), OSSL_PKEY_PARAM_RSA_N, k));
  const Bytes d = KeyItem(0, Number(key.pkey.get(), OSSL_PKEY_PARAM_RSA_D, k));
  key.exponentFile.insert(key.exponentFile.end(), d.begin(), d.end());
  return key;
}

CtxPtr Context(const TestRsaKey& key) { return CtxPtr(EVP_PKEY_CTX_new_from_pkey(nullptr, key.pkey.get(), nullptr)); }

}  // namespace

// Each size is generated once per test run and cached. The returned references stay valid because
// std::map never moves its elements on insertion.
const TestRsaKey& TestKey(uint32_t bits) {
  static std::map<uint32_t, TestRsaKey> keys;
  auto found = keys.find(bits);
  if (found == keys.end()) found = keys.emplace(bits, Generate(bits)).first;
  return found->second;
}

// The tag is written low byte first in bytes 0 and 1, and the value length high byte first in
// bytes 2 and 3. For example, KeyItem(1, {0x03}) gives 01 00 00 01 03.
Bytes KeyItem(uint16_t tag, const Bytes& value) {
  Bytes item(4 + value.size());
  item[0] = static_cast<uint8_t>(tag);
  item[1] = static_cast<uint8_t>(tag >> 8);
  item[2] = static_cast<uint8_t>(value.size() >> 8);
  item[3] = static_cast<uint8_t>(value.size());
  std::copy(value.begin(), value.end(), item.begin() + 4);
  return item;
}

// Creates a file exactly the size of the contents, then writes all of it at offset 0 with write
// access.
void AddFile(KV520::CVirtualFileSystem& card, uint16_t id, uint8_t type, const Bytes& contents) {
  ASSERT_EQ(card.NewFile(id, type, static_cast<uint32_t>(contents.size())), KV520::VFS_OK);
  ASSERT_EQ(card.WriteFileData(card.FindFile(id), 0, static_cast<uint32_t>(contents.size()), contents.data(),
                               KV520::AllowWrite),
            KV520::VFS_OK);
}

// Adds four files: the public key, both private-key forms of the same key, and an 8-byte data file
// that the wrong-type checks use.
std::unique_ptr<KV520::CKV520Vfs> CardWithKey(const TestRsaKey& key) {
  auto card = std::make_unique<KV520::CKV520Vfs>(0);
  AddFile(*card, kPublicId, KV520::FILE_TYPE_RSA_PUBLIC, key.publicFile);
  AddFile(*card, kCrtId, KV520::FILE_TYPE_RSA_PRIVATE, key.crtFile);
  AddFile(*card, kExponentId, KV520::FILE_TYPE_RSA_PRIVATE, key.exponentFile);
  AddFile(*card, kDataId, KV520::FILE_TYPE_DATA, Bytes(8, 0));
  return card;
}

Bytes OpenSslEncrypt(const TestRsaKey& key, int padding, const Bytes& plain) {
  const CtxPtr ctx = Context(key);
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding), 1);
  // The output buffer starts at the key length, and length is updated to the number of bytes
  // actually produced.
  Bytes out(key.KeyLength());
  size_t length = out.size();
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, plain.data(), plain.size()), 1);
  out.resize(length);
  return out;
}

Bytes OpenSslDecrypt(const TestRsaKey& key, int padding, const Bytes& cipher) {
  const CtxPtr ctx = Context(key);
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding), 1);
  Bytes out(key.KeyLength());
  size_t length = out.size();
  // A failed decryption returns an empty vector, so the test shows a mismatch instead of stopping.
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, cipher.data(), cipher.size()) != 1) return {};
  out.resize(length);
  return out;
}

// Applies the public key to the signature with no padding removed, giving the whole k-byte block
// that was signed.
Bytes OpenSslRecover(const TestRsaKey& key, const Bytes& signature) {
  const CtxPtr ctx = Context(key);
  EXPECT_EQ(EVP_PKEY_verify_recover_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING), 1);
  Bytes out(key.KeyLength());
  size_t length = out.size();
  if (EVP_PKEY_verify_recover(ctx.get(), out.data(), &length, signature.data(), signature.size()) != 1) return {};
  out.resize(length);
  return out;
}

// Takes a digest that is already computed, and checks the PKCS#1 v1.5 signature with the SHA-1
// digest identifier.
bool OpenSslVerifyDigest(const TestRsaKey& key, std::span<const uint8_t> digest, const Bytes& signature) {
  const CtxPtr ctx = Context(key);
  EXPECT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()), 1);
  return EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

// Unlike OpenSslVerifyDigest, this hashes the message with SHA-1 itself before checking the
// signature.
bool OpenSslVerifyMessage(const TestRsaKey& key, const Bytes& message, const Bytes& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EXPECT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.pkey.get()), 1);
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}
