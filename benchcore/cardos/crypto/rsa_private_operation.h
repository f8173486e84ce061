// The RSA private-key operation on a block of the key's length, without padding.
#pragma once

#include <cstdint>
#include <span>

#include "cardos_crypto/rsa_key.h"

// out = block^d mod n, through the Chinese-remainder numbers when the key has them. The
// block and `out` are the key length k. False (and `out` unspecified) when the modulus
// does not fill k bytes, the block's number is not below the modulus, or the arithmetic
// fails (an even or zero modulus or prime of a damaged key file).
bool RsaPrivateOperation(const RsaPrivateKey& key, std::span<const uint8_t> block, std::span<uint8_t> out);
