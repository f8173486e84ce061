// RSA keys for the tests: generated once per size by OpenSSL, with the byte images of
// their public-key file and of both private-key file forms, a virtual card holding them,
// and the OpenSSL operations the tests check the card-OS calls against.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <openssl/evp.h>

#include "hex_bytes.h"
#include "vfs/kv520_vfs.h"

struct TestPkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using TestPkeyPtr = std::unique_ptr<EVP_PKEY, TestPkeyDeleter>;

struct TestRsaKey {
  uint32_t bits = 0;
  TestPkeyPtr pkey;     // the whole key
  Bytes publicFile;     // modulus, exponent
  Bytes crtFile;        // p, q, d mod (p-1), d mod (q-1), q^-1 mod p
  Bytes exponentFile;   // modulus, private exponent
  uint32_t KeyLength() const { return bits / 8; }
};

// The key of that size (512, 1024 or 2048), generated on first use.
const TestRsaKey& TestKey(uint32_t bits);

// Key-file items as bytes: tag (little-endian), length (big-endian), value.
Bytes KeyItem(uint16_t tag, const Bytes& value);

// File IDs of the test card.
constexpr uint16_t kPublicId = 0x1001;
constexpr uint16_t kCrtId = 0x2001;
constexpr uint16_t kExponentId = 0x2002;
constexpr uint16_t kDataId = 0x3001;

// A virtual card whose root holds a file of the given type and bytes.
void AddFile(KV520::CVirtualFileSystem& card, uint16_t id, uint8_t type, const Bytes& contents);
// A card with the key's three files and an 8-byte data file.
std::unique_ptr<KV520::CKV520Vfs> CardWithKey(const TestRsaKey& key);

// OpenSSL's own operations with the whole key.
Bytes OpenSslEncrypt(const TestRsaKey& key, int padding, const Bytes& plain);
Bytes OpenSslDecrypt(const TestRsaKey& key, int padding, const Bytes& cipher);
// signature^e mod n, k bytes.
Bytes OpenSslRecover(const TestRsaKey& key, const Bytes& signature);
bool OpenSslVerifyDigest(const TestRsaKey& key, std::span<const uint8_t> digest, const Bytes& signature);
bool OpenSslVerifyMessage(const TestRsaKey& key, const Bytes& message, const Bytes& signature);
