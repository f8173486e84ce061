// The buffer of one card command exchange and the sizes of the report framing.
#pragma once

#include <cstdint>

#include "protocol/report_framing.h"

namespace kv::devlib {

using protocol::kAnswerArea;
using protocol::kChunkSize;
using protocol::kCommandHeaderSize;
using protocol::kKeyRequestIns;
using protocol::kMaxCommandData;
inline constexpr uint32_t kCommandBytes = protocol::kMaxCommandBytes;  // 1030

// Filled by the sender (zeroed first), overwritten by the answer: on return the answer
// data starts at bCommand[6] and wReplyLen counts it, the status word excluded.
struct CardCommand {
  uint8_t bCommand[kCommandBytes];
  uint16_t wSendLen;   // command bytes to send, header included (6 to 1030)
  uint16_t wReplyLen;  // answer bytes, status word excluded
};

}  // namespace kv::devlib
