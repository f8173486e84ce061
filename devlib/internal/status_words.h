// The mapping of a card status word to a result code.
#pragma once

#include <cstdint>

namespace kv::devlib {

struct StatusWordEntry {
  uint8_t sw1;
  uint8_t sw2;
  uint32_t code;
};

inline constexpr uint32_t kStatusWordCount = 45;
extern const StatusWordEntry StatusWordMap[kStatusWordCount];

// SW1 0x63: KV_E_INCORRECT_PIN OR SW2 (tries left). Else the first entry of
// StatusWordMap that matches both bytes. Else the raw word SW1 << 8 | SW2.
uint32_t MapStatusWord(uint8_t sw1, uint8_t sw2);

}  // namespace kv::devlib
