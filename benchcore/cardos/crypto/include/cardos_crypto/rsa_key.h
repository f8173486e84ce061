// RSA keys loaded from the key files of the virtual card's current folder.
//
// A public-key file holds the modulus and the public exponent. A private-key file holds
// either the five Chinese-remainder numbers (p, q, d mod (p-1), d mod (q-1), q^-1 mod p;
// the modulus is p x q) or the modulus and the private exponent. Neither private form has
// both exponents, so private operations are done on the numbers directly rather than
// through an OpenSSL key object (which OpenSSL 3 cannot build without e and d).
#pragma once

#include <cstdint>
#include <memory>

#include <openssl/bn.h>

#include "vfs/bignum.h"
#include "vfs/virtual_file_system.h"

struct SecretBignumDeleter {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
// A private key number, wiped when freed.
using SecretBignumPtr = std::unique_ptr<BIGNUM, SecretBignumDeleter>;

struct RsaPublicKey {
  KV520::BignumPtr n;
  KV520::BignumPtr e;
};

struct RsaPrivateKey {
  KV520::BignumPtr n;
  // Modulus-and-exponent form.
  SecretBignumPtr d;
  // Chinese-remainder form.
  SecretBignumPtr p, q, dmp1, dmq1, iqmp;

  bool IsCrtForm() const { return p != nullptr; }
};

// Loads the public key of file `fileId` for a key of `keyBytes` bytes (64, 128 or 256):
// VFS_E_FILE_NOT_FOUND without such a file, VFS_E_WRONG_FILE_TYPE when it is not a
// public-key file, VFS_E_BAD_KEY_FILE when it does not parse (modulus and exponent items
// with tag 0, exponent 1-4 bytes, a modulus length the card type allows),
// VFS_E_KEY_LENGTH when the modulus is not `keyBytes` long. Bytes after the two items
// are ignored.
KV520::VfsResult LoadPublicKey(const KV520::CVirtualFileSystem& card, uint16_t fileId, uint32_t keyBytes,
                               RsaPublicKey& key);

// Loads the private key of file `fileId`: the five-item form first (p tagged 1, all five
// of equal length, twice p's length allowed), else the two-item form (modulus and private
// exponent tagged 0, of equal length, modulus length allowed). Answers as LoadPublicKey;
// VFS_E_KEY_LENGTH when the form that parsed names another key length.
KV520::VfsResult LoadPrivateKey(const KV520::CVirtualFileSystem& card, uint16_t fileId, uint32_t keyBytes,
                                RsaPrivateKey& key);
