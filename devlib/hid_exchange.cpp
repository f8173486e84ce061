// HID report framing of card commands and answers, and the bookkeeping that keeps every
// answer with its own command.
#include "internal/hid_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>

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

enum class Assembly {
  Complete,
  TimedOut,  // nothing fitting arrived within the time limit
  Broken,    // a report of the answer under way names an offset past the answer area
  Failed,    // the device is gone or the transfer broke
};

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
  // True for a new answer: a chunk at offset 0 starts it (again). False for the rest of
  // an answer whose start went by: only the chunk at `received` of `total` continues it.
  bool fromStart = true;

  // Takes the chunk when it continues the answer; true when it did.
  bool Take(const AnswerChunk& chunk, const HidReport& in) {
    if (chunk.offset == 0 && fromStart) {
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

// Reads input reports until the assembly's answer is complete. A report that does not
// decode under this channel's key to the next chunk of that answer is not for this
// exchange: it is skipped. The time limit runs from the last chunk taken. `took` tells
// whether any chunk was taken.
// A report at an impossible offset breaks the answer only once the answer has begun: the
// token sends an answer's reports one after the other, so after its start nothing but the
// rest of it comes until it is over. Before its start the report may be another channel's
// answer that deciphers so by chance, while this channel's answer is still on its way: it
// is skipped like any other report that is not for this exchange.
Assembly Assemble(platform::HidDevice& device, bool plain, const uint8_t* channelKey, AnswerAssembly& assembly,
                  bool& took) {
  const auto limit = platform::HidWaitLimit();
  auto deadline = Clock::now() + limit;
  took = false;
  for (;;) {
    const auto left = Left(deadline);
    if (left.count() <= 0) return Assembly::TimedOut;
    HidReport in{};
    const HidIo io = device.ReadReport(in, left);
    if (io == HidIo::TimedOut) return Assembly::TimedOut;
    if (io != HidIo::Ok) return Assembly::Failed;
    if (!plain) protocol::HostDecipherAnswer(&in[1], &in[1], channelKey);
    AnswerChunk chunk;
    const ReportKind kind = Classify(in, chunk);
    if (kind == ReportKind::BadOffset && assembly.received != 0) return Assembly::Broken;
    if (kind != ReportKind::Chunk || !assembly.Take(chunk, in)) continue;
    took = true;
    deadline = Clock::now() + limit;
    if (assembly.Done()) return Assembly::Complete;
  }
}

// The token's record for one exchange: read from the lock file at the start (made afresh
// when it cannot be read) and written back once, when the exchange changed it. Without a
// ledger (an exchange outside the lock) it is neither read nor written.
class RecordKeeper {
 public:
  explicit RecordKeeper(const ExchangeLedger* ledger) : ledger_(ledger) {
    if (ledger_ == nullptr) return;
    TokenRecordBytes bytes{};
    const size_t got = ledger_->readRecord(bytes);
    const std::optional<TokenRecord> read = ParseTokenRecord(std::span(bytes.data(), got));
    if (read) record_ = *read;
    changed_ = !read;
  }

  const TokenRecord& Record() const { return record_; }
  // A note is made: its answer may not have been sent yet.
  void Note(NoteMark mark) {
    record_.pending.push_back(mark);
    Trim(record_.pending);
    changed_ = true;
  }
  // This exchange's enciphered answer came in full. Its command went out after those of
  // every note pending now, so their answers have been sent.
  void SettlePending() { SettleBefore(record_.pending.end()); }
  // The note `mark` is over: its answer came (`answered`, enciphered) or was given up. When
  // it came, the notes pending before it were made earlier and their answers have been sent.
  void Done(NoteMark mark, bool answered) {
    auto it = std::find(record_.pending.begin(), record_.pending.end(), mark);
    if (it != record_.pending.end()) {
      it = record_.pending.erase(it);
      changed_ = true;
      if (answered) SettleBefore(it);
    }
    auto settled = std::find(record_.settled.begin(), record_.settled.end(), mark);
    if (settled != record_.settled.end()) {
      record_.settled.erase(settled);
      changed_ = true;
    }
  }
  void Save() {
    if (ledger_ != nullptr && changed_) ledger_->writeRecord(FormatTokenRecord(record_));
    changed_ = false;
  }

 private:
  // Keeps the newest marks that fit.
  static void Trim(std::vector<NoteMark>& marks) {
    if (marks.size() > kRecordMarks) marks.erase(marks.begin(), marks.end() - kRecordMarks);
  }
  // Moves the pending marks before `end` to the settled ones.
  void SettleBefore(std::vector<NoteMark>::iterator end) {
    if (end == record_.pending.begin()) return;
    record_.settled.insert(record_.settled.end(), record_.pending.begin(), end);
    record_.pending.erase(record_.pending.begin(), end);
    Trim(record_.settled);
    changed_ = true;
  }

  const ExchangeLedger* ledger_;
  TokenRecord record_;
  bool changed_ = false;
};

// Before a command goes out on a handle that is owed an answer: the owed answer would be
// taken for the command's, so it is drained first. Returns KV_S_SUCCESS when the command
// may go out, else the exchange's result.
uint32_t SettleOwedAnswer(platform::HidDevice& device, OwedAnswer& owed, RecordKeeper& record) {
  if (!owed.owed) return KV_S_SUCCESS;
  // An answer to a command sent after this one came in full: this answer has been sent,
  // into this handle's input (the flush discards it) or lost.
  if (owed.SentBy(record.Record())) {
    record.Done(owed.mark, false);
    owed = {};
    return KV_S_SUCCESS;
  }
  uint8_t scratch[kAnswerArea];
  AnswerAssembly drain{scratch, owed.total, owed.received, owed.received == 0};
  bool took = false;
  switch (Assemble(device, owed.plain, owed.channelKey.data(), drain, took)) {
    case Assembly::Complete:
      // An enciphered answer can only be this handle's own; a plain one may be another
      // key request's (see below).
      record.Done(owed.mark, !owed.plain);
      owed = {};
      return KV_S_SUCCESS;
    case Assembly::TimedOut:
      // Nothing of the answer has come yet: the token may still be working on its command,
      // and its answer, whenever it comes, must not meet a command of this handle.
      if (owed.received == 0 && !took) return KV_E_COMM_ERROR;
      // The token had begun to answer and sent nothing more for a whole time limit: the
      // rest is not coming. It is given up; if it came after all, a new answer starts at
      // offset 0, which its chunks never do.
      record.Done(owed.mark, false);
      owed = {};
      return KV_E_COMM_ERROR;
    case Assembly::Broken:  // the answer that had begun is wrecked: given up, the next exchange flushes
      record.Done(owed.mark, false);
      owed = {};
      return KV_E_COMM_ERROR;
    case Assembly::Failed:
      // The device is gone (or its input cannot be read), as when the flush before a
      // command fails: the code says so, not that the token is busy.
      return KV_E_ERROR_UNKNOWN;
  }
  return KV_E_COMM_ERROR;
}

}  // namespace

uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey,
                     const ExchangeLedger* ledger) {
  if (command.wSendLen > kCommandBytes) return KV_E_INVALID_PARAMETER;
  const auto limit = platform::HidWaitLimit();
  const bool plain = command.bCommand[1] == kKeyRequestIns;
  RecordKeeper record(ledger);

  if (ledger != nullptr) {
    if (const uint32_t r = SettleOwedAnswer(device, *ledger->owed, record); r != KV_S_SUCCESS) {
      record.Save();
      return r;
    }
  }

  // The plain report keeps its bytes between chunks: after a short chunk the rest of the
  // payload still holds the previous chunk's data.
  HidReport out{};
  PutBe16(&out[kTotal], command.wSendLen);

  if (!device.FlushQueue()) {
    record.Save();
    return KV_E_ERROR_UNKNOWN;
  }

  for (uint32_t offset = 0; offset < command.wSendLen; offset += kChunkSize) {
    const uint32_t n = std::min<uint32_t>(kChunkSize, command.wSendLen - offset);
    PutBe16(&out[kOffset], offset);
    out[kZero] = 0;
    out[kLength] = static_cast<uint8_t>(n);
    std::memcpy(&out[kData], command.bCommand + offset, n);
    HidReport wire = out;
    if (!plain) protocol::HostEncipherCommand(&out[1], &wire[1], channelKey);
    wire[0] = 0;
    if (device.WriteReport(wire, limit) != HidIo::Ok) {
      record.Save();
      return KV_E_COMM_ERROR;
    }
  }

  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  AnswerAssembly assembly{answer};
  bool took = false;
  switch (Assemble(device, plain, channelKey, assembly, took)) {
    case Assembly::Complete:
      break;
    case Assembly::TimedOut:
      // The token has the whole command and may still answer it, into this handle's
      // input: the handle's next exchange must not take that answer for its own.
      if (ledger != nullptr) {
        OwedAnswer& owed = *ledger->owed;
        owed = OwedAnswer{true, NewNoteMark(), plain, {}, static_cast<uint16_t>(assembly.total),
                          static_cast<uint16_t>(assembly.received)};
        std::memcpy(owed.channelKey.data(), channelKey, owed.channelKey.size());
        record.Note(owed.mark);
      }
      record.Save();
      return KV_E_COMM_ERROR;
    case Assembly::Broken:  // the answer that had begun is wrecked; the next exchange flushes what is left
    case Assembly::Failed:
      record.Save();
      return KV_E_COMM_ERROR;
  }
  // The token answers in order: with this answer in, every earlier one has been sent.
  // Only an answer enciphered under this handle's key is surely this command's: a plain
  // answer (the key request's) may be another key request's, given up by its handle, and
  // tells nothing about which commands the token has answered.
  if (!plain) record.SettlePending();
  record.Save();

  const uint32_t received = assembly.received;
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
  const ExchangeLedger ledger{&device->owed, [&](std::span<uint8_t> bytes) { return guard->ReadRecord(bytes); },
                              [&](std::span<const uint8_t> bytes) { (void)guard->WriteRecord(bytes); }};
  return HidExchange(*device->hid, command, slot.bChannelKey, &ledger);
}

}  // namespace kv::devlib
