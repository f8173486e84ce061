// Generating an RSA key pair into a public-key and a private-key file of the image.
#include <memory>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "vfs/bignum.h"
#include "vfs/card_type.h"
#include "vfs/key_file.h"
#include "vfs/key_file_image.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

constexpr unsigned long kPublicExponent = 65537;
constexpr uint32_t kExponentLength = 4;
// Generation fails only when OpenSSL itself is broken; a bound keeps that from hanging.
constexpr int kMaxAttempts = 32;

PkeyPtr Generate(uint32_t bits) {
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return nullptr;
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1) return nullptr;
  const BignumPtr exponent(BN_new());
  if (!exponent || BN_set_word(exponent.get(), kPublicExponent) != 1) return nullptr;
  if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &key) != 1) return nullptr;
  return PkeyPtr(key);
}

// The full key check: primes, modulus, exponents and the Chinese-remainder numbers.
bool Check(EVP_PKEY* key) {
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  return ctx && EVP_PKEY_check(ctx.get()) == 1;
}

// A checked key, or null after kMaxAttempts failed generations.
PkeyPtr GenerateChecked(uint32_t bits) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    PkeyPtr key = Generate(bits);
    if (key && Check(key.get())) return key;
  }
  return nullptr;
}

}  // namespace

VfsResult CVirtualFileSystem::GenerateRsaKeyPair(uint16_t publicId, uint16_t privateId, uint32_t bits) {
  if (!CardIsRsaBitsAllowed(m_cardType, bits)) return VFS_E_INVALID_LENGTH;
  const uint32_t modulusLength = bits / 8;
  const uint32_t halfLength = modulusLength / 2;

  CFileHeader* publicFile = nullptr;
  VfsResult result = CreateOrOpenFile(publicId, FILE_TYPE_RSA_PUBLIC,
                                      PublicKeyFileSize(modulusLength, kExponentLength), &publicFile);
  if (result != VFS_OK) return result;
  CFileHeader* privateFile = nullptr;
  result = CreateOrOpenFile(privateId, FILE_TYPE_RSA_PRIVATE, PrivateKeyFileSize(halfLength), &privateFile);
  if (result != VFS_OK) return result;

  // Only a broken crypto library fails here; its answer names the RSA failure.
  const PkeyPtr key = GenerateChecked(bits);
  if (!key) return VFS_E_RSA_CRYPT;
  const PublicKeyFileImage publicImage(key.get(), modulusLength, kExponentLength);
  const PrivateKeyFileImage privateImage(key.get(), halfLength);
  if (!publicImage.IsValid() || !privateImage.IsValid()) return VFS_E_RSA_CRYPT;

  result = WriteFileData(publicFile, 0, publicImage.Size(), publicImage.Data(), AllowWrite);
  if (result != VFS_OK) return result;
  return WriteFileData(privateFile, 0, privateImage.Size(), privateImage.Data(), AllowWrite);
}

}  // namespace KV520
