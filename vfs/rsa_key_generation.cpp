// Generation of RSA keys that pass OpenSSL's full key check.
#include "vfs/rsa_key_generation.h"

#include <openssl/rsa.h>

#include "vfs/bignum.h"

namespace KV520 {
namespace {

// The cap on how many keys GenerateCheckedRsaKey makes while looking for one that passes
// EVP_PKEY_check.
constexpr int kMaxAttempts = 32;

// refused stays true while the context cannot be set up for these bits and this exponent. It
// becomes false only once generation itself is tried, so a nullptr with refused false means the
// generation step failed.
PkeyPtr Generate(uint32_t bits, unsigned long exponent, bool& refused) {
  refused = true;
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return nullptr;
  if (EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1) return nullptr;
  const BignumPtr e(BN_new());
  if (!e || BN_set_word(e.get(), exponent) != 1) return nullptr;
  if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1) return nullptr;
  refused = false;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &key) != 1) return nullptr;
  return PkeyPtr(key);
}

// Runs OpenSSL's full key check through a context made from key. It also answers false when no
// such context can be made.
bool Check(EVP_PKEY* key) {
  const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  return ctx && EVP_PKEY_check(ctx.get()) == 1;
}

}  // namespace

// A refused setup returns at once, because a retry would fail the same way. A failed generation or
// check starts a new attempt, up to kMaxAttempts, and then the function gives nullptr.
PkeyPtr GenerateCheckedRsaKey(uint32_t bits, unsigned long exponent) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    bool refused = false;
    PkeyPtr key = Generate(bits, exponent, refused);
    if (refused) return nullptr;
    if (key && Check(key.get())) return key;
  }
  return nullptr;
}

}  // namespace KV520
