// The lock file's record of owed answers: a marker, the two command numbers and one
// 16-byte entry per note (channel tag, command number, total, bytes received), numbers
// big-endian. It stays within the 256 bytes a lock file's note holds.
#include "internal/owed_answers.h"

#include <algorithm>
#include <cstring>

#include <openssl/sha.h>

#include "protocol/report_framing.h"

namespace kv::devlib {
namespace {

using protocol::GetBe16;
using protocol::PutBe16;

constexpr char kMarker[] = "kvow1";
constexpr size_t kMarkerSize = sizeof kMarker - 1;
constexpr size_t kHeaderSize = kMarkerSize + 8;
constexpr size_t kEntrySize = 16;

uint32_t GetBe32(const uint8_t* p) { return static_cast<uint32_t>(GetBe16(p)) << 16 | GetBe16(p + 2); }
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

// Command numbers wrap around; `a` comes after `b` when it is less than half the range ahead.
bool After(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

ChannelTag OwedChannelTag(const uint8_t* channelKey, bool plain) {
  const char context[] = "kv520 owed answer";
  uint8_t input[sizeof context + 8 + 1] = {};
  std::memcpy(input, context, sizeof context);
  if (!plain) std::memcpy(input + sizeof context, channelKey, 8);
  input[sizeof context + 8] = plain ? 1 : 0;
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(input, sizeof input, digest);
  ChannelTag tag;
  std::memcpy(tag.data(), digest, tag.size());
  return tag;
}

bool OwedAnswers::AnsweredBy(uint32_t command) const { return !After(command, answered); }

const OwedAnswer* OwedAnswers::Find(const ChannelTag& channel) const {
  for (const OwedAnswer& a : owed)
    if (a.channel == channel) return &a;
  return nullptr;
}

void OwedAnswers::Note(const OwedAnswer& answer) {
  Drop(answer.channel);
  owed.push_back(answer);
}

void OwedAnswers::Drop(const ChannelTag& channel) {
  std::erase_if(owed, [&](const OwedAnswer& a) { return a.channel == channel; });
}

void OwedAnswers::Answered(uint32_t command) {
  if (After(command, answered)) answered = command;
}

OwedAnswers ParseOwedAnswers(std::string_view text) {
  OwedAnswers record;
  if (text.size() < kHeaderSize || text.compare(0, kMarkerSize, kMarker) != 0 ||
      (text.size() - kHeaderSize) % kEntrySize != 0)
    return record;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  record.lastCommand = GetBe32(bytes + kMarkerSize);
  record.answered = GetBe32(bytes + kMarkerSize + 4);
  for (size_t at = kHeaderSize; at < text.size(); at += kEntrySize) {
    OwedAnswer a;
    std::memcpy(a.channel.data(), bytes + at, a.channel.size());
    a.command = GetBe32(bytes + at + 8);
    a.total = GetBe16(bytes + at + 12);
    a.received = GetBe16(bytes + at + 14);
    record.owed.push_back(a);
  }
  return record;
}

std::string FormatOwedAnswers(const OwedAnswers& answers) {
  // Each note stays until its own channel drops it. Only when more notes than fit are
  // kept do some go: first those whose answer has been sent since, then the oldest.
  std::vector<OwedAnswer> kept = answers.owed;
  std::stable_sort(kept.begin(), kept.end(), [&](const OwedAnswer& a, const OwedAnswer& b) {
    const bool aDone = answers.AnsweredBy(a.command), bDone = answers.AnsweredBy(b.command);
    return aDone != bDone ? aDone : After(b.command, a.command);
  });
  if (kept.size() > kMaxOwedAnswers) kept.erase(kept.begin(), kept.end() - kMaxOwedAnswers);

  std::string text(kHeaderSize + kept.size() * kEntrySize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  std::memcpy(bytes, kMarker, kMarkerSize);
  PutBe32(bytes + kMarkerSize, answers.lastCommand);
  PutBe32(bytes + kMarkerSize + 4, answers.answered);
  size_t at = kHeaderSize;
  for (const OwedAnswer& a : kept) {
    std::memcpy(bytes + at, a.channel.data(), a.channel.size());
    PutBe32(bytes + at + 8, a.command);
    PutBe16(bytes + at + 12, a.total);
    PutBe16(bytes + at + 14, a.received);
    at += kEntrySize;
  }
  return text;
}

}  // namespace kv::devlib
