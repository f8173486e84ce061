// The RSA public-key operations, done by OpenSSL with a key built from n and e. Each
// requires the modulus to fill the key length k: a key whose modulus has leading zero
// bytes is not a k-byte key and every operation with it fails.
#pragma once

#include <cstdint>
#include <span>

#include "cardos_crypto/rsa_key.h"

enum class RsaPadding : uint8_t { None, Pkcs1 };

// Encryption into `out` (k bytes). Without padding `input` is k bytes and its number must
// be below the modulus; with PKCS#1 v1.5 padding it is at most k - 11 bytes.
bool RsaPublicEncryptBlock(const RsaPublicKey& key, RsaPadding padding, std::span<const uint8_t> input,
                           std::span<uint8_t> out);

// signature^e mod n without padding into `out`; the signature and `out` are k bytes.
bool RsaPublicRecoverRaw(const RsaPublicKey& key, std::span<const uint8_t> signature, std::span<uint8_t> out);

// Whether `signature` (k bytes) is a PKCS#1 v1.5 signature of the SHA-1 digest.
bool RsaVerifySha1(const RsaPublicKey& key, std::span<const uint8_t, 20> digest,
                   std::span<const uint8_t> signature);
