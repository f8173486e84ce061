// HID report framing of card commands and answers, and the entry that keeps every answer
// with its own command.
#include "internal/hid_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "internal/channel_key.h"
#include "internal/status_words.h"
#include "protocol/report_cipher.h"
#include "protocol/report_framing.h"

namespace kv::devlib {
namespace {

using Clock = std::chrono::steady_clock;
using platform::HidIo;
using platform::HidReport;
using protocol::ChunkLengthAt;
using protocol::GetBe16;
using protocol::PutBe16;

// Payload offsets within a report (byte 0 is the report ID).
constexpr size_t kTotal = protocol::kReportTotal, kOffset = protocol::kReportOffset,
                 kZero = protocol::kReportZero, kLength = protocol::kReportLength, kData = protocol::kReportData;

// A chunk of an answer as an input report carries it.
struct AnswerChunk {
  uint32_t total = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// What one input report is to an exchange on a channel.
enum class ReportKind {
  Chunk,       // a well-framed chunk of an answer: total 2 to 1024, offset below the
               // total, as long as the framing gives
  BadOffset,   // framed like a chunk, but at an offset of 1024 or more
  Foreign,     // anything else: a report of another channel, skipped
};

ReportKind Classify(const HidReport& in, AnswerChunk& chunk) {
  const uint32_t total = GetBe16(&in[kTotal]);
  const uint32_t offset = GetBe16(&in[kOffset]);
  const uint32_t n = in[kLength];
  if (total < 2 || total > kAnswerArea) return ReportKind::Foreign;
  if (offset < total && n == ChunkLengthAt(total, offset)) {
    chunk = AnswerChunk{total, offset, n};
    return ReportKind::Chunk;
  }
  // Framed like a chunk but at an impossible offset. Another channel's report deciphered
  // under this key is noise that reads so about once in 73 000 reports: only the
  // assembly, which knows whether this channel's answer has begun, can tell (Assemble).
  if (offset >= kAnswerArea && in[kZero] == 0 && n >= 1 && n <= kChunkSize) return ReportKind::BadOffset;
  return ReportKind::Foreign;
}

// What is left of the time limit, which runs from the last report that fitted.
std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// An answer being put together from its chunks, in order from offset 0.
struct AnswerAssembly {
  uint8_t* answer;        // kAnswerArea bytes
  uint32_t total = 0;
  uint32_t received = 0;  // bytes in order from offset 0

  // Takes the chunk when it continues the answer (a chunk at offset 0 starts it again);
  // true when it did.
  bool Take(const AnswerChunk& chunk, const HidReport& in) {
    if (chunk.offset == 0) {
      total = chunk.total;
      received = 0;
    } else if (chunk.offset != received || chunk.total != total || received == 0) {
      return false;
    }
    std::memcpy(answer + chunk.offset, &in[kData], chunk.length);
    received += chunk.length;
    return true;
  }
  bool Done() const { return received != 0 && received == total; }
};

// Reads input reports until the assembly's answer is complete (true). A report that does
// not decode under this channel's key to the next chunk of that answer is not for this
// exchange: it is skipped. False when the device fails, when nothing fitting comes within
// the time limit (which runs from the last chunk taken) or when the answer breaks.
// A report at an impossible offset breaks the answer only once the answer has begun: the
// token sends an answer's reports one after the other, so after its start nothing but the
// rest of it comes until it is over. Before its start the report may be another channel's
// answer that deciphers so by chance, while this channel's answer is still on its way: it
// is skipped like any other report that is not for this exchange.
bool Assemble(platform::HidDevice& device, bool plain, const uint8_t* channelKey, AnswerAssembly& assembly) {
  const auto limit = platform::HidWaitLimit();
  auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = Left(deadline);
    if (left.count() <= 0) return false;
    HidReport in{};
    if (device.ReadReport(in, left) != HidIo::Ok) return false;
    if (!plain) protocol::HostDecipherAnswer(&in[1], &in[1], channelKey);
    AnswerChunk chunk;
    const ReportKind kind = Classify(in, chunk);
    if (kind == ReportKind::BadOffset && assembly.received != 0) return false;
    if (kind != ReportKind::Chunk || !assembly.Take(chunk, in)) continue;
    deadline = Clock::now() + limit;
    if (assembly.Done()) return true;
  }
}

}  // namespace

uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey) {
  if (command.wSendLen > kCommandBytes) return KV_E_INVALID_PARAMETER;
  const auto limit = platform::HidWaitLimit();
  const bool plain = command.bCommand[1] == kKeyRequestIns;

  // The plain report keeps its bytes between chunks: after a short chunk the rest of the
  // payload still holds the previous chunk's data.
  HidReport out{};
  PutBe16(&out[kTotal], command.wSendLen);

  if (!device.FlushQueue()) return KV_E_ERROR_UNKNOWN;

  for (uint32_t offset = 0; offset < command.wSendLen; offset += kChunkSize) {
    const uint32_t n = std::min<uint32_t>(kChunkSize, command.wSendLen - offset);
    PutBe16(&out[kOffset], offset);
    out[kZero] = 0;
    out[kLength] = static_cast<uint8_t>(n);
    std::memcpy(&out[kData], command.bCommand + offset, n);
    HidReport wire = out;
    if (!plain) protocol::HostEncipherCommand(&out[1], &wire[1], channelKey);
    wire[0] = 0;
    if (device.WriteReport(wire, limit) != HidIo::Ok) return KV_E_COMM_ERROR;
  }

  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  AnswerAssembly assembly{answer};
  if (!Assemble(device, plain, channelKey, assembly)) return KV_E_COMM_ERROR;

  const uint32_t received = assembly.received;
  command.wReplyLen = static_cast<uint16_t>(received - 2);
  const uint32_t result = MapStatusWord(answer[received - 2], answer[received - 1]);
  // Fields past the answer read as zero: neither the status word nor bytes left over from
  // the command are ever taken for data a token did not send.
  std::memset(answer + command.wReplyLen, 0, kAnswerArea - command.wReplyLen);
  return result;
}

// Every answer reaches every open handle of the token, the sender's own copy no sooner than
// the others, and the token answers each command under the key it holds for the handle
// that sent it (a command it cannot read, it does not answer). So the flush before a
// command discards every answer that was taken; what comes after it is this command's
// answer or the late answer of a command given up, on this handle or another. Another
// handle's key is not this one's, but a late answer of this handle's would pass for the
// answer of its next command under the same key: a handle that gave up a command leaves
// its key behind, and its next command goes out under a fresh one.
uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command) {
  return UnderDeviceLock(slot, [&](OpenDevice& device) {
    if (!device.keyAgreed && command.bCommand[1] != kKeyRequestIns) {
      if (const uint32_t r = AgreeChannelKey(device, slot.bChannelKey); r != KV_S_SUCCESS) return r;
    }
    const uint32_t result = HidExchange(*device.hid, command, slot.bChannelKey);
    if (result == KV_E_COMM_ERROR) device.keyAgreed = false;
    return result;
  });
}

}  // namespace kv::devlib
