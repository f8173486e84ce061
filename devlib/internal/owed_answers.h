// The bookkeeping that keeps every answer with its own command: the answer a device handle
// is still owed, and the token's record that every process shares.
//
// What it rests on: a token answers its commands one at a time, in the order they reach
// it; every answer report reaches every open handle of the token (an input that is full
// drops it); commands go out only under the token's lock; and answers travel enciphered
// under their sender's channel key, except the plain key request's.
//
// An exchange that gives up after its whole command went out leaves a note on its handle
// (OwedAnswer, kept in the process): the answer may still come, into this handle's input,
// where the handle's next command must not take it for its own. Nothing outside the
// process can see, replace or damage the note; it goes with the handle.
//
// The token's lock file holds a small record (TokenRecord): a random epoch and the numbers
// of the last command sent and of the last one answered in full. Every command gets the
// next number under the lock, so numbers follow the order in which commands reach the
// token. When a command numbered after the owed one, in the same epoch, has been answered
// in full, the owed answer was sent before it: it is in the handle's input (the flush
// before the next command discards it) or lost. Only an enciphered answer counts: it can
// be no other handle's, while a plain key answer may be another key request's. A record
// that cannot be read is made afresh with a new epoch, and tells nothing about notes of
// another epoch: those wait for their own answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kv::devlib {

struct TokenRecord {
  uint64_t epoch = 0;     // random; new whenever the record is made afresh
  uint32_t lastSent = 0;  // the number of the last command sent to the token
  uint32_t answered = 0;  // the last command whose enciphered answer came in full
};

// The record in the lock file: "KVTR", version 1, three zero bytes, the epoch, the two
// numbers (big-endian) and a checksum of all that (8 bytes of its SHA-256 digest).
inline constexpr size_t kTokenRecordSize = 32;
using TokenRecordBytes = std::array<uint8_t, kTokenRecordSize>;

// The record the lock file's first bytes hold, or nothing: too short, another content, a
// checksum that does not fit.
std::optional<TokenRecord> ParseTokenRecord(std::span<const uint8_t> bytes);
TokenRecordBytes FormatTokenRecord(const TokenRecord& record);
// A record made afresh: a new random epoch, nothing sent.
TokenRecord FreshTokenRecord();

// Command numbers wrap around: `a` comes after `b` when it is less than half the range ahead.
bool After(uint32_t a, uint32_t b);

// The answer a handle's input is still owed: at most one, since nothing is sent on the
// handle while one is.
struct OwedAnswer {
  bool owed = false;
  uint64_t epoch = 0;    // the record's epoch when its command was numbered
  uint32_t command = 0;  // the command's number
  bool plain = false;    // the key request's plain answer
  std::array<uint8_t, 8> channelKey{};  // the key it comes enciphered under
  uint16_t total = 0;     // when its start came: the answer's announced total
  uint16_t received = 0;  // and the bytes of it received in order from offset 0; else 0

  // True when `record` shows that the answer has been sent: a later command of the same
  // epoch was answered in full.
  bool SentBy(const TokenRecord& record) const { return epoch == record.epoch && After(record.answered, command); }
};

}  // namespace kv::devlib
