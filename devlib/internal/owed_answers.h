// The record of answers a token still owes, kept in the token's lock file and shared by
// every process and thread that exchanges with the token.
//
// Every command sent to the token gets the next number. An exchange that gives up after
// its whole command went out leaves a note that its channel is still owed that command's
// answer; each note belongs to one channel (a tag derived from the channel key, never the
// key itself), so that only the exchanges of that channel drain or drop it. An exchange
// that receives its own answer in full records its command's number as answered: the
// token answers in order, so every answer owed for an earlier command has been sent by
// then (into the owner's input, which its flush empties, or lost).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::devlib {

using ChannelTag = std::array<uint8_t, 8>;

// The tag of a channel: a digest of the channel key. Plain answers (the key request's) look
// alike on every channel, so they all share one tag whatever the key.
ChannelTag OwedChannelTag(const uint8_t* channelKey, bool plain);

struct OwedAnswer {
  ChannelTag channel{};
  uint32_t command = 0;   // the number of the command it answers
  uint16_t total = 0;     // when its start came: the answer's announced total
  uint16_t received = 0;  // and the bytes of it received in order from offset 0; else 0
};

struct OwedAnswers {
  uint32_t lastCommand = 0;  // the number of the last command sent to the token
  uint32_t answered = 0;     // the last command whose answer came in full
  std::vector<OwedAnswer> owed;

  // True when the answer to `command` has come (or been lost): a later command was answered.
  bool AnsweredBy(uint32_t command) const;
  // The channel's note, or null.
  const OwedAnswer* Find(const ChannelTag& channel) const;
  // Replaces the channel's note (one per channel: no command goes out while one is owed).
  void Note(const OwedAnswer& answer);
  void Drop(const ChannelTag& channel);
  // Records that the answer to `command` has come in full.
  void Answered(uint32_t command);
};

// The most notes the lock file holds; beyond it, notes whose answer has been sent since
// go first, then those of the oldest commands.
inline constexpr size_t kMaxOwedAnswers = 15;

// Reads the lock file's content; anything else than a record (an empty file) is no record.
OwedAnswers ParseOwedAnswers(std::string_view text);
// The content for the lock file.
std::string FormatOwedAnswers(const OwedAnswers& answers);

}  // namespace kv::devlib
