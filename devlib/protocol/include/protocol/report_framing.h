// The framing of card commands and answers in 65-byte HID reports, as both ends speak
// it: byte 0 is the report ID; the 64-byte payload holds the total length (big-endian),
// the chunk's offset (big-endian), a zero byte, the chunk length and up to 58 data bytes.
// Commands are a 6-byte header and up to 1024 data bytes; answers are up to 1024 bytes
// ending in the status word. The key request (INS 47) and its answer travel in plain;
// every other report's payload is enciphered under the channel key (report_cipher.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv::protocol {

// Payload offsets within a report.
inline constexpr std::size_t kReportTotal = 1;   // 2 bytes, big-endian
inline constexpr std::size_t kReportOffset = 3;  // 2 bytes, big-endian
inline constexpr std::size_t kReportZero = 5;
inline constexpr std::size_t kReportLength = 6;
inline constexpr std::size_t kReportData = 7;
inline constexpr std::size_t kReportPayloadSize = 64;

inline constexpr uint32_t kChunkSize = 58;              // data bytes per report
inline constexpr uint32_t kCommandHeaderSize = 6;       // CLA INS P1 P2 L1 L2
inline constexpr uint32_t kMaxCommandData = 1024;
inline constexpr uint32_t kMaxCommandBytes = kCommandHeaderSize + kMaxCommandData;  // 1030
inline constexpr uint32_t kAnswerArea = 1024;           // answer data and status word
inline constexpr uint32_t kMaxAnswerData = kAnswerArea - 2;
inline constexpr uint8_t kKeyRequestIns = 0x47;         // the one command that travels in plain

inline uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The chunk a well-framed report of a message of `total` bytes carries at `offset`.
inline uint32_t ChunkLengthAt(uint32_t total, uint32_t offset) {
  return total - offset < kChunkSize ? total - offset : kChunkSize;
}

}  // namespace kv::protocol
