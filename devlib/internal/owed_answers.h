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
// The token's lock file holds a small record (TokenRecord) of such notes, each known by a
// random mark made with it. A note's mark is put in the record's pending list under the
// lock, after its command went out. An exchange that gets its own enciphered answer in full
// sent its command after every note pending when it read the record, so the token has sent
// their answers before its own: it moves those marks to the settled list. A note whose
// mark is settled has had its answer sent, into its handle's input (the flush before the
// next command discards it) or lost. Only an enciphered answer counts: it can be no other
// handle's, while a plain key answer may be another key request's.
//
// A mark is made once, at random, after its command went out, so only a record written
// after a real settlement shows it settled: a record made afresh (the file emptied, cut,
// overwritten or removed) or an older copy of the file put back never settles a note whose
// settlement it did not see, and no count in it can be raised to feign one. The record is
// no secret, though: a program that copies a pending mark into the settled list itself
// is believed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv::devlib {

using NoteMark = uint64_t;

// Each list keeps its newest kRecordMarks marks: a note whose mark falls out waits for its
// own answer, as it does when the record is made afresh.
inline constexpr size_t kRecordMarks = 32;

struct TokenRecord {
  std::vector<NoteMark> pending;  // notes whose answers may not have been sent, oldest first
  std::vector<NoteMark> settled;  // notes whose answers have been sent, oldest first
};

// The record in the lock file: "KVTR", version 2, the two lists' lengths, a zero byte, the
// pending and the settled marks (kRecordMarks places each, unused places zero) and a
// checksum of all that (8 bytes of its SHA-256 digest).
inline constexpr size_t kTokenRecordSize = 8 + 2 * kRecordMarks * 8 + 8;
using TokenRecordBytes = std::array<uint8_t, kTokenRecordSize>;

// The record the lock file's first bytes hold, or nothing: too short, another content or
// version, a checksum that does not fit.
std::optional<TokenRecord> ParseTokenRecord(std::span<const uint8_t> bytes);
TokenRecordBytes FormatTokenRecord(const TokenRecord& record);
// A new random mark, never 0.
NoteMark NewNoteMark();

// The answer a handle's input is still owed: at most one, since nothing is sent on the
// handle while one is.
struct OwedAnswer {
  bool owed = false;
  NoteMark mark = 0;    // the note's mark in the token's record
  bool plain = false;   // the key request's plain answer
  std::array<uint8_t, 8> channelKey{};  // the key it comes enciphered under
  uint16_t total = 0;     // when its start came: the answer's announced total
  uint16_t received = 0;  // and the bytes of it received in order from offset 0; else 0

  // True when `record` shows that the answer has been sent.
  bool SentBy(const TokenRecord& record) const;
};

}  // namespace kv::devlib
