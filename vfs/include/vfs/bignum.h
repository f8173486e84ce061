// OpenSSL big numbers owned in C++.
#pragma once

#include <memory>

#include <openssl/bn.h>

namespace KV520 {

struct BignumDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using BignumPtr = std::unique_ptr<BIGNUM, BignumDeleter>;

// A new big number a x b, or null when a step fails (a private-key reader forms the
// modulus from the two primes with it).
BignumPtr BnMultiply(const BIGNUM* a, const BIGNUM* b);

}  // namespace KV520
