// Token-side report framing: reassembly of commands, cutting and enciphering of answers.
#include "emulator/token_link.h"

#include <algorithm>
#include <cstring>

#include "protocol/report_cipher.h"
#include "protocol/report_framing.h"

namespace kv::emulator {
namespace {

using protocol::GetBe16;
using protocol::kKeyRequestIns;
using protocol::PutBe16;
constexpr size_t kTotal = protocol::kReportTotal, kOffset = protocol::kReportOffset,
                 kZero = protocol::kReportZero, kLength = protocol::kReportLength, kData = protocol::kReportData;
constexpr uint32_t kChunk = protocol::kChunkSize;

// The first report of a command whose INS is 47, as the host sends it: unenciphered.
bool IsPlainKeyRequestStart(const HidReport& r) {
  const uint32_t total = GetBe16(&r[kTotal]);
  return total >= kCommandHeaderSize && total <= kMaxCommandBytes && GetBe16(&r[kOffset]) == 0 &&
         r[kZero] == 0 && r[kLength] == std::min(kChunk, total) && r[kData] == 0x00 &&
         r[kData + 1] == kKeyRequestIns;
}

// A command report as the token reads it: in plain, or deciphered under the connection's
// key (which the caller has checked it holds).
HidReport Decipher(const HidReport& raw, bool plain, const TokenSession& session) {
  HidReport out = raw;
  if (!plain) protocol::TokenDecipherCommand(&raw[1], &out[1], session.channelKey->data());
  return out;
}

}  // namespace

void TokenLink::Disconnect(ConnectionId id) {
  sessions_.erase(id);
  if (active_ && owner_ == id) active_ = false;
}

std::vector<HidReport> TokenLink::OnReport(ConnectionId from, const HidReport& raw) {
  TokenStatistics& stats = token_.Statistics();
  ++stats.reports;
  TokenSession& session = sessions_[from];

  bool continued = false;
  if (active_ && owner_ == from) {
    const HidReport r = Decipher(raw, plain_, session);
    const uint32_t n = r[kLength];
    if (GetBe16(&r[kTotal]) == total_ && GetBe16(&r[kOffset]) == next_ && r[kZero] == 0 &&
        n == std::min(kChunk, total_ - next_)) {
      std::memcpy(command_.data() + next_, &r[kData], n);
      next_ += n;
      continued = true;
    }
  } else if (active_) {
    ++stats.interleavedReports;
    active_ = false;
  }
  if (!continued && !StartCommand(from, raw, session)) {
    ++stats.malformedReports;
    return {};
  }
  if (next_ < total_) return {};

  active_ = false;
  const CardResponse response = token_.Process(std::span(command_.data(), total_), session);
  // The session may have a new key now (the key request), but the answer travels like
  // its command: the key request's in plain, every other under the connection's key.
  return AnswerReports(response.Bytes(), plain_, plain_ ? nullptr : session.channelKey->data(), response.damage);
}

bool TokenLink::StartCommand(ConnectionId from, const HidReport& raw, TokenSession& session) {
  active_ = false;
  const bool plain = IsPlainKeyRequestStart(raw);
  // A connection that has agreed no key sends nothing the token can read but the key
  // request. Were its reports read under some fixed key, every such connection would
  // share that key, and one's answer could pass for another's.
  if (!plain && !session.channelKey) return false;
  const HidReport r = Decipher(raw, plain, session);
  const uint32_t total = GetBe16(&r[kTotal]);
  if (total < kCommandHeaderSize || total > kMaxCommandBytes || GetBe16(&r[kOffset]) != 0 ||
      r[kZero] != 0 || r[kLength] != std::min(kChunk, total))
    return false;
  active_ = true;
  owner_ = from;
  plain_ = plain;
  total_ = total;
  command_.assign(total, 0);
  std::memcpy(command_.data(), &r[kData], r[kLength]);
  next_ = r[kLength];
  return true;
}

std::vector<HidReport> TokenLink::AnswerReports(const std::vector<uint8_t>& answer, bool plain,
                                                const uint8_t* key, const AnswerDamage& damage) {
  std::vector<HidReport> reports;
  const uint32_t total = static_cast<uint32_t>(answer.size());
  for (uint32_t offset = 0; offset < total && reports.size() < damage.reportsSent; offset += kChunk) {
    const uint32_t n = std::min(kChunk, total - offset);
    HidReport r{};
    PutBe16(&r[kTotal], total);
    PutBe16(&r[kOffset], reports.size() == damage.badOffsetReport ? 0x0400 : offset);
    r[kLength] = static_cast<uint8_t>(n);
    std::memcpy(&r[kData], answer.data() + offset, n);
    if (!plain) protocol::TokenEncipherAnswer(&r[1], &r[1], key);
    reports.push_back(r);
  }
  return reports;
}

}  // namespace kv::emulator
