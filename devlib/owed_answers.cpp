// The token record's bytes in the lock file, and the making of a fresh record.
#include "internal/owed_answers.h"

#include <cstring>
#include <random>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include "protocol/report_framing.h"

namespace kv::devlib {
namespace {

using protocol::GetBe16;
using protocol::PutBe16;

constexpr uint8_t kMagic[4] = {'K', 'V', 'T', 'R'};
constexpr uint8_t kVersion = 1;
constexpr size_t kEpochAt = 8, kLastSentAt = 16, kAnsweredAt = 20, kChecksumAt = 24;

uint32_t GetBe32(const uint8_t* p) { return static_cast<uint32_t>(GetBe16(p)) << 16 | GetBe16(p + 2); }
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

// The checksum of the bytes before it.
std::array<uint8_t, 8> Checksum(const uint8_t* record) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(record, kChecksumAt, digest);
  std::array<uint8_t, 8> sum;
  std::memcpy(sum.data(), digest, sum.size());
  return sum;
}

}  // namespace

bool After(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

std::optional<TokenRecord> ParseTokenRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() < kTokenRecordSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      bytes[4] != kVersion || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0)
    return std::nullopt;
  const std::array<uint8_t, 8> sum = Checksum(bytes.data());
  if (std::memcmp(sum.data(), bytes.data() + kChecksumAt, sum.size()) != 0) return std::nullopt;
  TokenRecord record;
  record.epoch = static_cast<uint64_t>(GetBe32(bytes.data() + kEpochAt)) << 32 | GetBe32(bytes.data() + kEpochAt + 4);
  record.lastSent = GetBe32(bytes.data() + kLastSentAt);
  record.answered = GetBe32(bytes.data() + kAnsweredAt);
  return record;
}

TokenRecordBytes FormatTokenRecord(const TokenRecord& record) {
  TokenRecordBytes bytes{};
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  bytes[4] = kVersion;
  PutBe32(bytes.data() + kEpochAt, static_cast<uint32_t>(record.epoch >> 32));
  PutBe32(bytes.data() + kEpochAt + 4, static_cast<uint32_t>(record.epoch));
  PutBe32(bytes.data() + kLastSentAt, record.lastSent);
  PutBe32(bytes.data() + kAnsweredAt, record.answered);
  const std::array<uint8_t, 8> sum = Checksum(bytes.data());
  std::memcpy(bytes.data() + kChecksumAt, sum.data(), sum.size());
  return bytes;
}

TokenRecord FreshTokenRecord() {
  TokenRecord record;
  uint8_t random[8];
  if (RAND_bytes(random, sizeof random) == 1) {
    std::memcpy(&record.epoch, random, sizeof record.epoch);
  } else {
    std::random_device device;
    record.epoch = static_cast<uint64_t>(device()) << 32 | device();
  }
  return record;
}

}  // namespace kv::devlib
