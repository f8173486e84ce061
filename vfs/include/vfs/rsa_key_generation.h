// RSA keys for key files: OpenSSL keys owned in C++ and the generation of keys that pass
// the full key check. The image's key-pair generation and the emulated token's key-pair
// command both use it.
#pragma once

#include <cstdint>
#include <memory>

#include <openssl/evp.h>

namespace KV520 {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// The public exponent of the keys an image generates.
constexpr unsigned long kRsaPublicExponent = 65537;

// A key of `bits` with the public exponent `exponent` that passes the full key check
// (primes, modulus, exponents and the Chinese-remainder numbers), or null when OpenSSL
// refuses the parameters or a bounded number of generations all fail (only a broken
// crypto library does that; the bound keeps it from hanging).
PkeyPtr GenerateCheckedRsaKey(uint32_t bits, unsigned long exponent);

}  // namespace KV520
