// The buffer of one card command exchange and the sizes of the report framing.
#pragma once

#include <cstdint>

namespace kv::devlib {

inline constexpr uint32_t kCommandHeaderSize = 6;      // CLA INS P1 P2 L1 L2
inline constexpr uint32_t kMaxCommandData = 1024;
inline constexpr uint32_t kCommandBytes = kCommandHeaderSize + kMaxCommandData;  // 1030
inline constexpr uint32_t kAnswerArea = 1024;          // answer data and status word
inline constexpr uint32_t kChunkSize = 58;             // data bytes per report
inline constexpr uint8_t kKeyRequestIns = 0x47;        // the one command that travels in plain

// Filled by the sender (zeroed first), overwritten by the answer: on return the answer
// data starts at bCommand[6] and wReplyLen counts it, the status word excluded.
struct CardCommand {
  uint8_t bCommand[kCommandBytes];
  uint16_t wSendLen;   // command bytes to send, header included (6 to 1030)
  uint16_t wReplyLen;  // answer bytes, status word excluded
};

}  // namespace kv::devlib
