// HID report framing of card commands and answers, and the bookkeeping that keeps every
// answer with its own command.
#include "internal/hid_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include <openssl/sha.h>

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

// The note an exchange leaves when its answer is still owed: a marker and a tag of the
// channel key the answer will be enciphered under (never the key itself).
constexpr char kOwedMarker[] = "owed:";
constexpr size_t kTagSize = 8;

std::string OwedNote(const uint8_t* channelKey, bool plain) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  const char context[] = "kv520 owed answer";
  uint8_t input[sizeof context + 8 + 1];
  std::memcpy(input, context, sizeof context);
  std::memcpy(input + sizeof context, channelKey, 8);
  input[sizeof context + 8] = plain ? 1 : 0;
  SHA256(input, sizeof input, digest);
  return std::string(kOwedMarker) + std::string(reinterpret_cast<const char*>(digest), kTagSize);
}

enum class Assembly {
  Complete,
  TimedOut,    // nothing fitting arrived within the time limit
  Failed,      // the device is gone or the transfer broke
};

// A chunk of an answer as an input report carries it.
struct AnswerChunk {
  uint32_t total = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// Reads one input report within `left` into `in` and deciphers it. `chunk` is what it
// carries when it decodes to a well-framed chunk of an answer (total 2 to 1024, offset
// below the total, as long as the framing gives), else nothing: a report of another
// channel, which the caller skips.
HidIo ReadChunk(platform::HidDevice& device, bool plain, const uint8_t* channelKey, std::chrono::milliseconds left,
                HidReport& in, std::optional<AnswerChunk>& chunk) {
  chunk.reset();
  const HidIo io = device.ReadReport(in, left);
  if (io != HidIo::Ok) return io;
  if (!plain) protocol::HostDecipherAnswer(&in[1], &in[1], channelKey);
  const uint32_t total = GetBe16(&in[kTotal]);
  const uint32_t offset = GetBe16(&in[kOffset]);
  const uint32_t n = in[kLength];
  if (total >= 2 && total <= kAnswerArea && offset < total && n == ChunkLengthAt(total, offset))
    chunk = AnswerChunk{total, offset, n};
  return io;
}

Assembly Unfinished(HidIo io) { return io == HidIo::TimedOut ? Assembly::TimedOut : Assembly::Failed; }

// What is left of the time limit, which runs from the last report that fitted.
std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// Reads input reports and hands each well-framed chunk to `take` (with the report that
// carries it) until `take` answers true: Complete. Reports that are no chunk under this
// channel's key are skipped. The time limit runs from the last chunk `take` accepted
// (`take` sets `accepted`).
template <typename Take>
Assembly ReadChunksUntil(platform::HidDevice& device, bool plain, const uint8_t* channelKey, Take take) {
  const auto limit = platform::HidWaitLimit();
  auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = Left(deadline);
    if (left.count() <= 0) return Assembly::TimedOut;
    HidReport in{};
    std::optional<AnswerChunk> chunk;
    if (const HidIo io = ReadChunk(device, plain, channelKey, left, in, chunk); io != HidIo::Ok) return Unfinished(io);
    if (!chunk) continue;
    bool accepted = false;
    const bool done = take(*chunk, in, accepted);
    if (accepted) deadline = Clock::now() + limit;
    if (done) return Assembly::Complete;
  }
}

// Reads input reports until one complete answer that decodes under this exchange's key
// is assembled at `answer` (kAnswerArea bytes); `received` is its length. A report that
// does not decode to a consistent chunk of one answer (chunks in order from offset 0) is
// not for this exchange: it is skipped.
Assembly AssembleAnswer(platform::HidDevice& device, bool plain, const uint8_t* channelKey, uint8_t* answer,
                        uint32_t& received) {
  uint32_t total = 0;
  received = 0;
  return ReadChunksUntil(device, plain, channelKey, [&](const AnswerChunk& chunk, const HidReport& in, bool& accepted) {
    if (chunk.offset == 0) {
      total = chunk.total;  // a (new) answer starts
      received = 0;
    } else if (chunk.offset != received || chunk.total != total) {
      return false;
    }
    std::memcpy(answer + chunk.offset, &in[kData], chunk.length);
    received += chunk.length;
    accepted = true;
    return received == total;
  });
}

// Waits for the end of the answer this channel still owes and drops it. An exchange may
// have given up on it part-way (the token stalled after some chunks), so its first chunks
// may be gone: any chunk of it counts, and the one that ends it (offset plus length equal
// to the total) completes the drain. Only one answer can be owed on a channel, since no
// command goes out while one is.
Assembly DrainOwedAnswer(platform::HidDevice& device, bool plain, const uint8_t* channelKey) {
  return ReadChunksUntil(device, plain, channelKey, [](const AnswerChunk& chunk, const HidReport&, bool& accepted) {
    accepted = true;
    return chunk.offset + chunk.length == chunk.total;
  });
}

}  // namespace

uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey,
                     const ExchangeNotes* notes) {
  if (command.wSendLen > kCommandBytes) return KV_E_INVALID_PARAMETER;
  const auto limit = platform::HidWaitLimit();
  const bool plain = command.bCommand[1] == kKeyRequestIns;
  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  const std::string owedNote = OwedNote(channelKey, plain);

  // An answer this channel still owes from an exchange that timed out (before its answer
  // or part-way through it) would be taken for this command's answer: wait for its end
  // and drop it first. Owed answers of other channels
  // do not decode under this key and are skipped below.
  if (notes != nullptr && notes->read() == owedNote) {
    switch (DrainOwedAnswer(device, plain, channelKey)) {
      case Assembly::Complete:
        notes->write({});
        break;
      case Assembly::TimedOut:
        return KV_E_COMM_ERROR;  // the token is still busy with the earlier command
      case Assembly::Failed:
        return KV_E_COMM_ERROR;
    }
  }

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

  uint32_t received = 0;
  switch (AssembleAnswer(device, plain, channelKey, answer, received)) {
    case Assembly::Complete:
      break;
    case Assembly::TimedOut:
      // The token has the whole command and may still answer it: whoever exchanges next
      // on this token must not take that answer for theirs.
      if (notes != nullptr) notes->write(owedNote);
      return KV_E_COMM_ERROR;
    case Assembly::Failed:
      return KV_E_COMM_ERROR;
  }
  // The token answers in order: with this answer in, every earlier one has arrived.
  if (notes != nullptr) notes->write({});

  command.wReplyLen = static_cast<uint16_t>(received - 2);
  const uint32_t result = MapStatusWord(answer[received - 2], answer[received - 1]);
  // Fields past the answer read as zero: neither the status word nor bytes left over from
  // the command are ever taken for data a token did not send.
  std::memset(answer + command.wReplyLen, 0, kAnswerArea - command.wReplyLen);
  return result;
}

uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command) {
  auto device = DeviceHandles().Get(slot.hDevice);
  if (!device) return KV_E_ERROR_UNKNOWN;
  auto mutex = MutexHandles().Get(slot.hMutex);
  if (!mutex) return KV_E_COMM_ERROR;
  auto guard = mutex->Acquire();
  if (!guard) return KV_E_COMM_ERROR;
  const ExchangeNotes notes{[&] { return guard->ReadNote(); },
                            [&](std::string_view note) { (void)guard->WriteNote(note); }};
  return HidExchange(*device, command, slot.bChannelKey, &notes);
}

}  // namespace kv::devlib
