// The token record's bytes in the lock file, the making of note marks, and the test
// whether a note's answer has been sent.
#include "internal/owed_answers.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace kv::devlib {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'T', 'R'};
constexpr uint8_t kVersion = 2;
constexpr size_t kPendingCountAt = 5, kSettledCountAt = 6, kPendingAt = 8, kSettledAt = kPendingAt + kRecordMarks * 8,
                 kChecksumAt = kSettledAt + kRecordMarks * 8;
static_assert(kChecksumAt + 8 == kTokenRecordSize);

NoteMark GetMark(const uint8_t* p) {
  NoteMark v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}
void PutMark(uint8_t* p, NoteMark v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// The checksum of the bytes before it.
std::array<uint8_t, 8> Checksum(const uint8_t* record) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(record, kChecksumAt, digest);
  std::array<uint8_t, 8> sum;
  std::memcpy(sum.data(), digest, sum.size());
  return sum;
}

// The `count` marks from `at`, when they are all in use (not 0) and the places after them
// are all unused.
std::optional<std::vector<NoteMark>> GetMarks(const uint8_t* bytes, size_t at, size_t count) {
  if (count > kRecordMarks) return std::nullopt;
  std::vector<NoteMark> marks;
  for (size_t i = 0; i < kRecordMarks; ++i) {
    const NoteMark mark = GetMark(bytes + at + i * 8);
    if ((mark != 0) != (i < count)) return std::nullopt;
    if (mark != 0) marks.push_back(mark);
  }
  return marks;
}

}  // namespace

std::optional<TokenRecord> ParseTokenRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() < kTokenRecordSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      bytes[4] != kVersion || bytes[7] != 0)
    return std::nullopt;
  const std::array<uint8_t, 8> sum = Checksum(bytes.data());
  if (std::memcmp(sum.data(), bytes.data() + kChecksumAt, sum.size()) != 0) return std::nullopt;
  auto pending = GetMarks(bytes.data(), kPendingAt, bytes[kPendingCountAt]);
  auto settled = GetMarks(bytes.data(), kSettledAt, bytes[kSettledCountAt]);
  if (!pending || !settled) return std::nullopt;
  return TokenRecord{std::move(*pending), std::move(*settled)};
}

TokenRecordBytes FormatTokenRecord(const TokenRecord& record) {
  TokenRecordBytes bytes{};
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  bytes[4] = kVersion;
  // Only the newest marks fit.
  const size_t pending = std::min(record.pending.size(), kRecordMarks);
  const size_t settled = std::min(record.settled.size(), kRecordMarks);
  bytes[kPendingCountAt] = static_cast<uint8_t>(pending);
  bytes[kSettledCountAt] = static_cast<uint8_t>(settled);
  for (size_t i = 0; i < pending; ++i)
    PutMark(bytes.data() + kPendingAt + i * 8, record.pending[record.pending.size() - pending + i]);
  for (size_t i = 0; i < settled; ++i)
    PutMark(bytes.data() + kSettledAt + i * 8, record.settled[record.settled.size() - settled + i]);
  const std::array<uint8_t, 8> sum = Checksum(bytes.data());
  std::memcpy(bytes.data() + kChecksumAt, sum.data(), sum.size());
  return bytes;
}

NoteMark NewNoteMark() {
  NoteMark mark = 0;
  while (mark == 0) {
    uint8_t random[8];
    if (RAND_bytes(random, sizeof random) == 1) {
      mark = GetMark(random);
    } else {
      std::random_device device;
      mark = static_cast<NoteMark>(device()) << 32 | device();
    }
  }
  return mark;
}

bool OwedAnswer::SentBy(const TokenRecord& record) const {
  return std::find(record.settled.begin(), record.settled.end(), mark) != record.settled.end();
}

}  // namespace kv::devlib
