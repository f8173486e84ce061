// The cipher of report payloads under the channel key. The 64-byte payload is eight DES
// blocks; each block has its own key: k0 = K, and every next key is the previous
// enciphered block XOR K. Both directions use DES encryption; the token inverts them
// with DES decryption under the same key chain.
#pragma once

#include <cstdint>

namespace kv::devlib {

inline constexpr uint32_t kReportPayloadSize = 64;

// Ci = DES(ki, Pi), ki+1 = Ci XOR K. `in` and `out` may be the same buffer.
void EncipherReport(const uint8_t* in, uint8_t* out, const uint8_t* key);
// Pi = DES(ki, Ri), ki+1 = Ri XOR K. `in` and `out` may be the same buffer.
void DecipherReport(const uint8_t* in, uint8_t* out, const uint8_t* key);

}  // namespace kv::devlib
