// The channel key: the raw RSA public-key operation with the key built into the library,
// and the key request that KVOpen makes and that a handle without a usable key makes
// before its next command.
#pragma once

#include <cstdint>

#include "internal/device_slots.h"
#include "kv520_32.h"

namespace kv::devlib {

// A public key: modulus and exponent big-endian, right-aligned in 128 bytes each.
struct RsaPublicKey {
  uint32_t bits;
  uint8_t modulus[128];
  uint8_t exponent[128];
};

// The tokens' public key (512 bits); the tokens hold the private half.
extern const RsaPublicKey kRsaPublicKey;

// c = m^e mod n with m the big-endian input (its last 132 bytes), written big-endian in
// (bits + 7) / 8 bytes, zero-padded on the left, and that length stored in *outputLength.
// False, with nothing written, when m is not below n. Input and output may overlap.
bool RsaPublicBlock(uint8_t* output, uint32_t* outputLength, const uint8_t* input,
                    uint32_t inputLength, const RsaPublicKey& key);

// Sends the plain key request (00 47 47 4B 00 00) on `device`, whose token lock the caller
// holds, and keeps the first eight bytes of the answer's public-key transform in
// `channelKey`; the handle has a usable key again (OpenDevice::keyAgreed) only when this
// succeeds. A failed request gives its code and leaves `channelKey` as it was; an answer
// that is not below the modulus gives KV_E_COMM_ERROR and leaves it zero.
// A key answer travels in plain, alike on every handle, so while the token is busy the
// answer taken may be that of a key request given up before (another handle's, or this
// one's). Then the key taken is not the one the token holds for this handle: the token
// cannot read its commands and answers none (the call fails at the time limit, and leaves
// the key behind in turn).
uint32_t AgreeChannelKey(OpenDevice& device, uint8_t* channelKey);

// KVOpen's key exchange: AgreeChannelKey on the context's slot, under the token's lock.
uint32_t ExchangeChannelKey(KVContext* context);

}  // namespace kv::devlib
