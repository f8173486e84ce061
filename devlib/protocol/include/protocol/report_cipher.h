// The cipher of report payloads under the 8-byte channel key. The 64-byte payload is
// eight DES blocks, each under its own key: k0 = K, and every next key is the previous
// block as it travels on the wire XOR K. The host uses the DES encryption direction both
// ways; the token undoes and produces those blocks with DES decryption under the same
// chain. `in` and `out` (64 bytes each) may be the same buffer.
#pragma once

#include <cstdint>

namespace kv::protocol {

// Host: a command report out, Ci = E(ki, Pi).
void HostEncipherCommand(const uint8_t* in, uint8_t* out, const uint8_t* key);
// Host: an answer report in, Pi = E(ki, Ri).
void HostDecipherAnswer(const uint8_t* in, uint8_t* out, const uint8_t* key);
// Token: a command report in, Pi = D(ki, Ci).
void TokenDecipherCommand(const uint8_t* in, uint8_t* out, const uint8_t* key);
// Token: an answer report out, Ri = D(ki, Pi).
void TokenEncipherAnswer(const uint8_t* in, uint8_t* out, const uint8_t* key);

}  // namespace kv::protocol
