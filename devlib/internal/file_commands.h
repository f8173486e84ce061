// The write-chunk command that KVWriteFile sends its data with.
#pragma once

#include <cstdint>

#include "kv520_32.h"

namespace kv::devlib {

inline constexpr uint32_t kMaxWriteChunk = 1020;  // data bytes per write-chunk command

// Sends 00 D6 ID-low ID-high, L1 L2 = n + 4, then offset (2), n (2) and the n data
// bytes, low bytes first. Checks the context first; n above 1020, an offset above 0xFFFF
// or missing data give KV_E_INVALID_PARAMETER with nothing sent.
uint32_t CmdWriteChunk(KVContext* context, uint16_t fileId, uint32_t offset, const uint8_t* data, uint32_t n);

}  // namespace kv::devlib
