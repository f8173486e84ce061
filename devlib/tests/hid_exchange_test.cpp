// Card command exchanges, report by report, through a recording transport in front of a
// scripted token: the framing of commands and answers, the cipher on the wire, and the
// answers a misbehaving token gets.
#include "internal/hid_exchange.h"
#include "internal/owed_answers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <gtest/gtest.h>

#include "protocol/report_cipher.h"
#include "kv520_32.h"
#include "platform/testing/hid_recording.h"
#include "platform/testing/hid_scripted.h"

namespace {

using kv::devlib::CardCommand;
using kv::devlib::HidExchange;
using kv::platform::HidReport;
using kv::platform::testing::HidTrace;
using kv::platform::testing::HidTraceEntry;
using kv::platform::testing::RecordingHidDevice;
using kv::platform::testing::ScriptedHidDevice;

const uint8_t kKey[8] = {0x4B, 0x56, 0x35, 0x32, 0x30, 0x4B, 0x45, 0x59};

// An answer report as the token sends it: plain framing, enciphered with the token side.
HidReport AnswerReport(uint16_t total, uint16_t offset, uint8_t length, const std::vector<uint8_t>& data,
                       bool plain = false) {
  HidReport r{};
  r[1] = static_cast<uint8_t>(total >> 8);
  r[2] = static_cast<uint8_t>(total);
  r[3] = static_cast<uint8_t>(offset >> 8);
  r[4] = static_cast<uint8_t>(offset);
  r[6] = length;
  if (!data.empty()) std::memcpy(&r[7], data.data(), std::min<size_t>(data.size(), 58));
  if (!plain) kv::protocol::TokenEncipherAnswer(&r[1], &r[1], kKey);
  return r;
}

// Records a scripted token that answers every command's last report with `answer`.
struct Bench {
  explicit Bench(std::vector<HidReport> answer) {
    // The token answers once the command's last report has arrived.
    auto scripted = std::make_unique<ScriptedHidDevice>([this, answer](const HidReport&) {
      return ++writes == expectedReports ? answer : std::vector<HidReport>{};
    });
    device = scripted.get();
    recorder = std::make_unique<RecordingHidDevice>(std::move(scripted), "scripted:t", trace);
  }

  CardCommand Command(std::vector<uint8_t> bytes) {
    CardCommand c{};
    std::memcpy(c.bCommand, bytes.data(), bytes.size());
    c.wSendLen = static_cast<uint16_t>(bytes.size());
    expectedReports = (bytes.size() + 57) / 58;
    return c;
  }

  uint32_t Exchange(CardCommand& c) { return HidExchange(*recorder, c, kKey); }

  std::shared_ptr<HidTrace> trace = std::make_shared<HidTrace>();
  ScriptedHidDevice* device = nullptr;
  std::unique_ptr<RecordingHidDevice> recorder;
  size_t writes = 0;
  size_t expectedReports = 0;
};

std::vector<uint8_t> Plain(const HidReport& wire) {
  HidReport p = wire;
  kv::protocol::TokenDecipherCommand(&wire[1], &p[1], kKey);
  return {p.begin(), p.end()};
}

TEST(HidExchange, KeyRequestGoesOutAsOnePlainReport) {
  Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00}, true)});
  CardCommand c = bench.Command({0x00, 0x47, 0x47, 0x4B, 0x00, 0x00});
  ASSERT_EQ(bench.Exchange(c), KV_S_SUCCESS);
  EXPECT_EQ(c.wReplyLen, 0);

  const auto entries = bench.trace->Entries();
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, HidTraceEntry::Flush);  // the input queue is flushed first
  const auto writes = bench.trace->Writes();
  ASSERT_EQ(writes.size(), 1u);
  HidReport expected{};
  const uint8_t head[] = {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x47, 0x47, 0x4B, 0x00, 0x00};
  std::memcpy(expected.data(), head, sizeof head);  // and 52 zero bytes
  EXPECT_EQ(writes[0], expected);
}

TEST(HidExchange, FiftyNineBytesGoOutInTwoEncipheredReports) {
  Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00})});
  std::vector<uint8_t> bytes(59);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x10 + i);
  bytes[0] = 0x00;
  bytes[1] = 0xD6;
  CardCommand c = bench.Command(bytes);
  ASSERT_EQ(bench.Exchange(c), KV_S_SUCCESS);

  const auto writes = bench.trace->Writes();
  ASSERT_EQ(writes.size(), 2u);
  const auto first = Plain(writes[0]), second = Plain(writes[1]);
  EXPECT_EQ(writes[0][0], 0);  // the report ID stays plain
  EXPECT_NE(std::vector<uint8_t>(writes[0].begin(), writes[0].end()), first);  // enciphered on the wire
  const std::vector<uint8_t> head1 = {0x00, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x3A};
  const std::vector<uint8_t> head2 = {0x00, 0x00, 0x3B, 0x00, 0x3A, 0x00, 0x01};
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 7), head1);
  EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + 7), head2);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 58, first.begin() + 7));
  EXPECT_EQ(second[7], bytes[58]);
  // After the short chunk the payload keeps the first report's bytes.
  EXPECT_TRUE(std::equal(first.begin() + 8, first.end(), second.begin() + 8));
}

TEST(HidExchange, FiftyEightBytesGoOutInOneReport) {
  Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00})});
  std::vector<uint8_t> bytes(58, 0x33);
  bytes[0] = 0;
  CardCommand c = bench.Command(bytes);
  ASSERT_EQ(bench.Exchange(c), KV_S_SUCCESS);
  const auto writes = bench.trace->Writes();
  ASSERT_EQ(writes.size(), 1u);
  const auto plain = Plain(writes[0]);
  EXPECT_EQ(plain[2], 0x3A);
  EXPECT_EQ(plain[6], 0x3A);
}

TEST(HidExchange, AnswerOfFiftyNineBytesInChunksOf58And1) {
  std::vector<uint8_t> answer(59);
  for (size_t i = 0; i < 57; ++i) answer[i] = static_cast<uint8_t>(0xA0 + i);
  answer[57] = 0x63;  // the status word is the last two bytes assembled
  answer[58] = 0x02;
  Bench bench({AnswerReport(59, 0, 58, answer), AnswerReport(59, 58, 1, {answer[58]})});
  CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
  EXPECT_EQ(bench.Exchange(c), 0xF0000C02u);
  EXPECT_EQ(c.wReplyLen, 57);
  EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + 57, c.bCommand + 6));
}

TEST(HidExchange, StaleInputIsFlushedBeforeTheCommand) {
  Bench bench({AnswerReport(3, 0, 3, {0x42, 0x90, 0x00})});
  bench.device->QueueInput(AnswerReport(2, 0, 2, {0x6A, 0x82}));  // a left-over answer
  CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
  EXPECT_EQ(bench.Exchange(c), KV_S_SUCCESS);
  EXPECT_EQ(c.wReplyLen, 1);
  EXPECT_EQ(c.bCommand[6], 0x42);
}

TEST(HidExchange, TransportFailures) {
  {
    Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00})});
    bench.device->FailFlush(true);
    CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
    EXPECT_EQ(bench.Exchange(c), KV_E_ERROR_UNKNOWN);
    EXPECT_TRUE(bench.trace->Writes().empty());  // nothing sent
  }
  {
    Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00})});
    bench.device->FailWrites(true);
    CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
    EXPECT_EQ(bench.Exchange(c), KV_E_COMM_ERROR);
  }
  {
    Bench bench({});  // the token never answers: the wait runs out
    CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
    c.wReplyLen = 0x7777;
    EXPECT_EQ(bench.Exchange(c), KV_E_COMM_ERROR);
    EXPECT_EQ(c.wReplyLen, 0x7777);
  }
  {
    Bench bench({AnswerReport(2, 0, 2, {0x90, 0x00})});
    CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
    c.wSendLen = 1031;  // more than the buffer holds
    EXPECT_EQ(bench.Exchange(c), KV_E_INVALID_PARAMETER);
    EXPECT_TRUE(bench.trace->Entries().empty());
  }
}

// A token that breaks the answer framing: the exchange fails, and nothing is written
// outside the answer area (AddressSanitizer watches the command buffer's neighbours).
TEST(HidExchange, MalformedAnswersAreCommErrors) {
  const std::vector<uint8_t> filler(58, 0xEE);
  struct Case {
    const char* what;
    std::vector<HidReport> answer;
  } cases[] = {
      {"offset 0x0400", {AnswerReport(2, 0x0400, 2, {0x90, 0x00})}},
      {"offset 0xFFFF", {AnswerReport(2, 0xFFFF, 2, {0x90, 0x00})}},
      {"chunk of 59 bytes", {AnswerReport(59, 0, 59, filler)}},
      {"chunk of 255 bytes", {AnswerReport(255, 0, 255, filler)}},
      {"chunk past the answer area", {AnswerReport(1024, 1000, 58, filler)}},
      {"total below 2", {AnswerReport(1, 0, 1, {0x90})}},
      {"total of 0", {AnswerReport(0, 0, 2, {0x90, 0x00})}},
      {"total above 1024", {AnswerReport(2000, 0, 58, filler)}},
      {"empty chunk", {AnswerReport(2, 0, 0, {})}},
  };
  for (const auto& c : cases) {
    Bench bench(c.answer);
    CardCommand command = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
    EXPECT_EQ(bench.Exchange(command), KV_E_COMM_ERROR) << c.what;
  }

  // The same chunk over and over: the count passes the answer area before the total.
  std::vector<HidReport> repeated(20, AnswerReport(1024, 0, 58, filler));
  Bench bench(repeated);
  CardCommand command = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
  EXPECT_EQ(bench.Exchange(command), KV_E_COMM_ERROR);
}

TEST(HidExchange, FullAnswerAreaIsAccepted) {
  std::vector<HidReport> answer;
  std::vector<uint8_t> bytes(1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  bytes[1022] = 0x90;
  bytes[1023] = 0x00;
  for (uint16_t offset = 0; offset < 1024; offset += 58) {
    const uint8_t n = static_cast<uint8_t>(std::min(58, 1024 - offset));
    answer.push_back(AnswerReport(1024, offset, n, {bytes.begin() + offset, bytes.begin() + offset + n}));
  }
  Bench bench(answer);
  CardCommand command = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
  EXPECT_EQ(bench.Exchange(command), KV_S_SUCCESS);
  EXPECT_EQ(command.wReplyLen, 1022);
  EXPECT_EQ(std::memcmp(command.bCommand + 6, bytes.data(), 1022), 0);
}

}  // namespace

namespace {

// Answers shorter than the fields a command reads (the device information, file
// information and clock commands read fixed fields): whatever the token did not send reads
// as zero, never as the status word or as bytes left from the command.
TEST(HidExchange, BytesPastAShortAnswerReadAsZero) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;  // data and status word as the token sends them
  } cases[] = {
      {"status word only", {0x90, 0x00}},
      {"one data byte", {0x34, 0x90, 0x00}},
      {"a full file-information answer", {0x34, 0x12, 0x01, 0x90, 0x00}},
  };
  for (const auto& c : cases) {
    Bench bench({AnswerReport(static_cast<uint16_t>(c.answer.size()), 0,
                              static_cast<uint8_t>(c.answer.size()), c.answer)});
    // A command whose buffer still holds its own bytes where the answer goes.
    std::vector<uint8_t> bytes = {0x00, 0xCE, 0x02, 0x00, 0x00, 0x0A};
    bytes.resize(16, 0xA5);
    CardCommand command = bench.Command(bytes);
    ASSERT_EQ(bench.Exchange(command), KV_S_SUCCESS) << c.what;
    const size_t data = c.answer.size() - 2;
    ASSERT_EQ(command.wReplyLen, data) << c.what;
    EXPECT_TRUE(std::equal(c.answer.begin(), c.answer.begin() + data, command.bCommand + 6)) << c.what;
    for (size_t i = data; i < 1024; ++i) ASSERT_EQ(command.bCommand[6 + i], 0) << c.what << " byte " << i;
  }
}

}  // namespace

namespace {

using kv::devlib::ExchangeLedger;
using kv::devlib::FormatTokenRecord;
using kv::devlib::OwedAnswer;
using kv::devlib::ParseTokenRecord;
using kv::devlib::TokenRecord;

const uint8_t kOtherKey[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// A chunk of an answer as the token sends it on the channel of `key` (nullptr: in plain).
HidReport ChunkUnder(const uint8_t* key, uint16_t total, uint16_t offset, const std::vector<uint8_t>& data) {
  HidReport r = AnswerReport(total, offset, static_cast<uint8_t>(data.size()), data, true);
  if (key != nullptr) kv::protocol::TokenEncipherAnswer(&r[1], &r[1], key);
  return r;
}

HidReport AnswerUnder(const uint8_t* key, const std::vector<uint8_t>& bytes) {
  return ChunkUnder(key, static_cast<uint16_t>(bytes.size()), 0, bytes);
}

// Another channel's answer arriving after the flush (a process that died mid-command, or
// one whose exchange timed out) does not decode under this exchange's key: it is skipped
// and the exchange takes its own answer that follows.
TEST(HidExchange, AnotherChannelsAnswerIsSkipped) {
  Bench bench({AnswerUnder(kOtherKey, {0x6A, 0x82}),
               AnswerUnder(kOtherKey, {0x01, 0x02, 0x03, 0x90, 0x00}),
               AnswerReport(3, 0, 3, {0x42, 0x90, 0x00})});
  CardCommand c = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
  EXPECT_EQ(bench.Exchange(c), KV_S_SUCCESS);
  EXPECT_EQ(c.wReplyLen, 1);
  EXPECT_EQ(c.bCommand[6], 0x42);
}

// The lock file of one token: the record every handle of the token shares. Written in
// place, never shortened, as the named mutex does.
struct LockFile {
  std::vector<uint8_t> bytes;
  int writes = 0;

  std::optional<TokenRecord> Record() const { return ParseTokenRecord(bytes); }
};

// One handle to a scripted token, with its channel key (nullptr: the plain key requests)
// and the answer it is owed. The token answers each command with the next report list of
// `answers`; reports queued on the device arrive before the next exchange reads.
struct Channel {
  Channel(LockFile& file, const uint8_t* key) : file(file), key(key) {}

  LockFile& file;
  const uint8_t* key;
  OwedAnswer owed;
  std::vector<std::vector<HidReport>> answers;
  size_t sent = 0;  // commands that went out
  ScriptedHidDevice device{[this](const HidReport&) {
    ++sent;
    if (answers.empty()) return std::vector<HidReport>{};
    auto next = answers.front();
    answers.erase(answers.begin());
    return next;
  }};
  const ExchangeLedger ledger{&owed,
                              [this](std::span<uint8_t> into) {
                                const size_t n = std::min(into.size(), file.bytes.size());
                                std::copy_n(file.bytes.begin(), n, into.begin());
                                return n;
                              },
                              [this](std::span<const uint8_t> record) {
                                if (file.bytes.size() < record.size()) file.bytes.resize(record.size());
                                std::copy(record.begin(), record.end(), file.bytes.begin());
                                ++file.writes;
                              }};

  // The short answer `value` 90 00 on this channel.
  HidReport Answer(uint8_t value) const { return AnswerUnder(key, {value, 0x90, 0x00}); }

  // Sends the command `ins` (the key request when the channel is plain); its result and
  // the answer's data.
  std::pair<uint32_t, std::vector<uint8_t>> Exchange(uint8_t ins) {
    static const uint8_t kUnused[8] = {};
    CardCommand c{};
    c.bCommand[1] = key == nullptr ? 0x47 : ins;
    c.wSendLen = 6;
    const uint32_t result = HidExchange(device, c, key ? key : kUnused, &ledger);
    if (result != KV_S_SUCCESS) return {result, {}};
    return {result, std::vector<uint8_t>(c.bCommand + 6, c.bCommand + 6 + c.wReplyLen)};
  }

  bool Owed() const { return owed.owed; }
};

using Result = std::pair<uint32_t, std::vector<uint8_t>>;
const Result kCommError{KV_E_COMM_ERROR, {}};
Result Ok(uint8_t value) { return {KV_S_SUCCESS, {value}}; }

// An exchange that times out leaves its answer owed. The next exchange on the same handle
// waits for that answer and drops it; until it has come, it fails rather than take it for
// its own. An exchange that gets its own answer drops the note.
TEST(HidExchange, AnOwedAnswerIsDrainedNeverTakenForTheNextCommand) {
  LockFile file;
  Channel a(file, kKey);
  a.answers = {{}};  // the first command is slow: no answer within the limit
  EXPECT_EQ(a.Exchange(0xC1), kCommError);
  EXPECT_TRUE(a.Owed());

  // Still busy: the next command is refused before anything is sent.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.Exchange(0xC2), kCommError);
    EXPECT_EQ(a.sent, 1u);
    EXPECT_TRUE(a.Owed());
  }

  // The late answer arrives; the next command drains it and gets its own.
  a.device.QueueInput(a.Answer(0xAA));
  a.answers = {{a.Answer(0xBB)}};
  EXPECT_EQ(a.Exchange(0xC3), Ok(0xBB));
  EXPECT_FALSE(a.Owed());
  EXPECT_EQ(std::search(file.bytes.begin(), file.bytes.end(), kKey, kKey + 8), file.bytes.end())
      << "the lock file never holds a channel key";
}

// Another handle's time-out (another process on the same token) never touches this
// handle's note: this handle still drains its own late answer and never takes it for the
// answer of its next command. Once the token has answered a command sent after theirs,
// the other handles' answers have been sent, and their next commands go out at once.
TEST(HidExchange, AnotherHandlesTimeOutLeavesThisHandlesNoteAlone) {
  LockFile file;
  Channel a(file, kKey), b(file, kOtherKey), keyRequests(file, nullptr);
  a.answers = {{}};
  EXPECT_EQ(a.Exchange(0xC1), kCommError);  // the token works on for a long time
  b.answers = {{}};
  EXPECT_EQ(b.Exchange(0xC1), kCommError);  // queued behind it: times out too
  keyRequests.answers = {{}};
  EXPECT_EQ(keyRequests.Exchange(0x47), kCommError);  // and an open's key request
  EXPECT_TRUE(a.Owed() && b.Owed() && keyRequests.Owed());

  // The token would finish a's first command only after the next went out: the next
  // command does not go out.
  a.answers = {{a.Answer(0xA1), a.Answer(0xA2)}};
  EXPECT_EQ(a.Exchange(0xC2), kCommError);
  EXPECT_EQ(a.sent, 1u);

  // Its answer comes; a drains it and gets its own answers from then on.
  a.device.QueueInput(a.Answer(0xA1));
  a.answers = {{a.Answer(0xA3)}, {a.Answer(0xA4)}};
  EXPECT_EQ(a.Exchange(0xC3), Ok(0xA3));
  EXPECT_EQ(a.Exchange(0xC4), Ok(0xA4));
  EXPECT_FALSE(a.Owed());
  EXPECT_TRUE(b.Owed() && keyRequests.Owed()) << "a leaves the others' notes alone";

  b.answers = {{b.Answer(0xB2)}};
  EXPECT_EQ(b.Exchange(0xC2), Ok(0xB2));
  keyRequests.answers = {{keyRequests.Answer(0x4B)}};
  EXPECT_EQ(keyRequests.Exchange(0x47), Ok(0x4B));
  EXPECT_FALSE(b.Owed() || keyRequests.Owed());
}

// A key request given up (its handle owes a plain answer) holds up no other handle: the
// key request of a later open goes out at once.
TEST(HidExchange, AGivenUpKeyRequestHoldsUpNoOtherHandle) {
  LockFile file;
  Channel first(file, nullptr), second(file, nullptr);
  first.answers = {{}};
  EXPECT_EQ(first.Exchange(0x47), kCommError);
  second.answers = {{AnswerUnder(nullptr, {0x02, 0x90, 0x00})}};
  EXPECT_EQ(second.Exchange(0x47), Ok(0x02));
  EXPECT_EQ(second.sent, 1u);
  EXPECT_TRUE(first.Owed());
  EXPECT_FALSE(second.Owed());
}

// A key request's plain answer looks alike on every handle, so a key request may take the
// answer of another one that was given up. Its success proves nothing about which commands
// the token has answered: an answer owed to another handle stays owed.
TEST(HidExchange, APlainAnswerIsNoEvidence) {
  LockFile file;
  Channel givenUp(file, nullptr), m(file, kOtherKey), opener(file, nullptr);
  givenUp.answers = {{}};
  EXPECT_EQ(givenUp.Exchange(0x47), kCommError);
  m.answers = {{}};
  EXPECT_EQ(m.Exchange(0xC1), kCommError);
  opener.answers = {{AnswerUnder(nullptr, {0x01, 0x90, 0x00})}};  // the given-up request's answer
  EXPECT_EQ(opener.Exchange(0x47), Ok(0x01));

  // The token has not sent m's answer yet: m's next command does not go out.
  m.answers = {{m.Answer(0xA1), m.Answer(0xA2)}};
  EXPECT_EQ(m.Exchange(0xC2), kCommError);
  EXPECT_EQ(m.sent, 1u);
  EXPECT_TRUE(m.Owed());
}

// An answer of 150 bytes in chunks of 58, 58 and 34 (its status word 90 00 last) whose
// start came before its exchange gave up. Whatever of the rest comes is never taken for a
// later command's answer; once the token sends nothing more for a whole limit, the answer
// is given up: at most one call fails, and the calls after it get their own answers.
TEST(HidExchange, AnAnswerThatStopsIsGivenUpAndTheContextGoesOn) {
  std::vector<uint8_t> tail(34, 0x5A);
  tail[32] = 0x90;
  tail[33] = 0x00;
  const std::vector<HidReport> owed = {AnswerReport(150, 0, 58, std::vector<uint8_t>(58, 0x11)),
                                       AnswerReport(150, 58, 58, std::vector<uint8_t>(58, 0x22)),
                                       AnswerReport(150, 116, 34, tail)};
  struct Case {
    const char* what;
    std::vector<HidReport> beforeNextCall;  // what arrives before the next call
    std::vector<HidReport> beforeOwnAnswer;  // what comes after the next command went out
    bool nextCallSucceeds;
  } cases[] = {
      {"the rest comes within the next call's wait", {owed[1], owed[2]}, {}, true},
      {"some more, then nothing for good", {owed[1]}, {}, false},
      {"nothing more, for good", {}, {}, false},
      {"the rest comes after the next command went out", {}, {owed[1], owed[2]}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LockFile file;
    Channel a(file, kKey);
    a.answers = {{owed[0]}};  // the start, then the token stalls
    EXPECT_EQ(a.Exchange(0xC1), kCommError);
    ASSERT_TRUE(a.Owed());

    for (const HidReport& report : c.beforeNextCall) a.device.QueueInput(report);
    int failed = 0;
    for (uint8_t ins = 0xC2; ins < 0xC7; ++ins) {
      std::vector<HidReport> answer = c.beforeOwnAnswer;
      answer.push_back(a.Answer(ins));
      a.answers = {answer};
      const size_t before = a.sent;
      const Result result = a.Exchange(ins);
      if (result.first == KV_S_SUCCESS) {
        EXPECT_EQ(result, Ok(ins)) << "its own answer";
      } else {
        EXPECT_EQ(result, kCommError);
        EXPECT_EQ(a.sent, before) << "nothing goes out while the answer is owed";
        ++failed;
      }
      if (ins == 0xC2) {
        EXPECT_EQ(result.first == KV_S_SUCCESS, c.nextCallSucceeds);
      }
    }
    EXPECT_LE(failed, 1);
    EXPECT_FALSE(a.Owed());
  }
}

bool Holds(const std::vector<kv::devlib::NoteMark>& marks, kv::devlib::NoteMark mark) {
  return std::find(marks.begin(), marks.end(), mark) != marks.end();
}

// An answer owed whole (nothing of it came) may still be in the making however long the
// token is silent. Once another handle's enciphered answer to a command sent after it has
// come in full, its answer has been sent (or lost): the handle's next command goes out
// again, and its mark leaves the record.
TEST(HidExchange, AWholeOwedAnswerIsGivenUpOnceTheTokenAnsweredPastIt) {
  LockFile file;
  Channel a(file, kKey), b(file, kOtherKey);
  a.answers = {{}};
  EXPECT_EQ(a.Exchange(0xC1), kCommError);
  ASSERT_TRUE(file.Record());
  EXPECT_EQ(file.Record()->pending, std::vector{a.owed.mark});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.Exchange(0xC2), kCommError);
  EXPECT_EQ(a.sent, 1u);

  b.answers = {{b.Answer(0xB1)}};
  EXPECT_EQ(b.Exchange(0xC1), Ok(0xB1));
  EXPECT_TRUE(file.Record()->pending.empty());
  EXPECT_EQ(file.Record()->settled, std::vector{a.owed.mark});
  a.answers = {{a.Answer(0xA2)}};
  EXPECT_EQ(a.Exchange(0xC2), Ok(0xA2));
  EXPECT_FALSE(a.Owed());
  EXPECT_TRUE(file.Record()->pending.empty() && file.Record()->settled.empty());
}

// A handle that drains its own enciphered answer shows that the notes made before its own
// were answered before it: theirs are settled, later ones stay pending.
TEST(HidExchange, AnOwnLateAnswerSettlesTheNotesMadeBeforeIt) {
  LockFile file;
  Channel first(file, kOtherKey), a(file, kKey), last(file, kOtherKey);
  for (Channel* c : {&first, &a, &last}) {
    c->answers = {{}};
    EXPECT_EQ(c->Exchange(0xC1), kCommError);
  }
  a.device.QueueInput(a.Answer(0xA1));
  a.answers = {{}};  // a's next command times out in its turn
  EXPECT_EQ(a.Exchange(0xC2), kCommError);
  ASSERT_TRUE(file.Record());
  EXPECT_EQ(file.Record()->settled, std::vector{first.owed.mark});
  EXPECT_EQ(file.Record()->pending, (std::vector{last.owed.mark, a.owed.mark}));
}

// A record that cannot be read is made afresh: it holds none of the old notes, so however
// many commands are answered on it, it never shows an answer owed before as sent. The
// handle waits for its own answer and never takes it for the next command's.
TEST(HidExchange, ARecordMadeAfreshNeverMeansNothingIsOwed) {
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  } damages[] = {
      {"emptied", [](std::vector<uint8_t>& f) { f.clear(); }},
      {"cut", [](std::vector<uint8_t>& f) { f.resize(10); }},
      {"garbage", [](std::vector<uint8_t>& f) { std::fill(f.begin(), f.end(), 0xA5); }},
      {"a byte changed", [](std::vector<uint8_t>& f) { f[23] ^= 0x40; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    LockFile file;
    Channel a(file, kKey), b(file, kOtherKey);
    a.answers = {{}};
    EXPECT_EQ(a.Exchange(0xC1), kCommError);
    damage.apply(file.bytes);

    // Another handle's commands are answered on a record made afresh.
    b.answers = {{b.Answer(0xB1)}, {b.Answer(0xB2)}};
    EXPECT_EQ(b.Exchange(0xC1), Ok(0xB1));
    EXPECT_EQ(b.Exchange(0xC2), Ok(0xB2));
    ASSERT_TRUE(file.Record());
    EXPECT_FALSE(Holds(file.Record()->pending, a.owed.mark) || Holds(file.Record()->settled, a.owed.mark));

    // a's answer is still owed: nothing goes out until it has come.
    a.answers = {{a.Answer(0xA1), a.Answer(0xA2)}};
    EXPECT_EQ(a.Exchange(0xC2), kCommError);
    EXPECT_EQ(a.sent, 1u);
    a.device.QueueInput(a.Answer(0xA1));
    a.answers = {{a.Answer(0xA3)}};
    EXPECT_EQ(a.Exchange(0xC3), Ok(0xA3));
  }
}

// The record keeps the newest 32 pending marks. A note whose mark fell out is never shown
// settled: it waits for its own answer, while the notes still in the record are settled.
TEST(HidExchange, ANoteWhoseMarkFellOutWaitsForItsOwnAnswer) {
  LockFile file;
  std::vector<std::unique_ptr<Channel>> channels;
  std::vector<std::array<uint8_t, 8>> keys(kv::devlib::kRecordMarks + 2);
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].fill(static_cast<uint8_t>(i + 1));
    channels.push_back(std::make_unique<Channel>(file, keys[i].data()));
  }
  Channel& oldest = *channels[0];
  Channel& settler = *channels.back();
  for (size_t i = 0; i + 1 < channels.size(); ++i) {
    channels[i]->answers = {{}};
    EXPECT_EQ(channels[i]->Exchange(0xC1), kCommError);
  }
  settler.answers = {{settler.Answer(0x5E)}};
  EXPECT_EQ(settler.Exchange(0xC1), Ok(0x5E));
  ASSERT_TRUE(file.Record());
  EXPECT_FALSE(Holds(file.Record()->settled, oldest.owed.mark));
  EXPECT_TRUE(Holds(file.Record()->settled, channels[1]->owed.mark));

  oldest.answers = {{oldest.Answer(0xA2)}};
  EXPECT_EQ(oldest.Exchange(0xC2), kCommError);
  EXPECT_EQ(oldest.sent, 1u);
  oldest.device.QueueInput(oldest.Answer(0xA1));
  oldest.answers = {{oldest.Answer(0xA3)}};
  EXPECT_EQ(oldest.Exchange(0xC3), Ok(0xA3));
  channels[1]->answers = {{channels[1]->Answer(0xB2)}};
  EXPECT_EQ(channels[1]->Exchange(0xC2), Ok(0xB2));
}

// Copies of the lock file put back while a note is owed: one from before the note (a
// rewind, after which the copy from later on the old course is put back too, as a backup
// or a snapshot restores it), one taken with the note pending, and a record full of other
// settled marks. None settles the note: the handle waits for its own answer and never
// takes it for the next command's. A copy taken after a real settlement still settles it.
TEST(HidExchange, ALockFilePutBackNeverSettlesANoteItDidNotSeeSettled) {
  LockFile file;
  Channel a(file, kKey), b(file, kOtherKey);
  b.answers = {{}};
  EXPECT_EQ(b.Exchange(0xC1), kCommError);
  const std::vector<uint8_t> beforeNote = file.bytes;
  a.answers = {{a.Answer(0xA1)}};
  EXPECT_EQ(a.Exchange(0xC1), Ok(0xA1));  // settles b's note
  const std::vector<uint8_t> later = file.bytes;
  ASSERT_EQ(file.Record()->settled, std::vector{b.owed.mark});
  b.answers = {{b.Answer(0xB2)}};
  EXPECT_EQ(b.Exchange(0xC2), Ok(0xB2));

  kv::devlib::TokenRecord full;
  for (int i = 0; i < static_cast<int>(kv::devlib::kRecordMarks); ++i) full.settled.push_back(0x1000 + i);
  const auto fullBytes = FormatTokenRecord(full);

  file.bytes = beforeNote;  // rewound
  a.answers = {{}};
  EXPECT_EQ(a.Exchange(0xC2), kCommError);
  const std::vector<uint8_t> withNote = file.bytes;
  ASSERT_TRUE(a.Owed());
  for (const auto& [what, bytes] : {std::pair{"the later copy of the old course", later},
                                    std::pair{"a copy with the note pending", withNote},
                                    std::pair{"other notes settled", std::vector(fullBytes.begin(), fullBytes.end())}}) {
    SCOPED_TRACE(what);
    file.bytes = bytes;
    a.answers = {{a.Answer(0xA2), a.Answer(0xA3)}};
    EXPECT_EQ(a.Exchange(0xC3), kCommError);
    EXPECT_EQ(a.sent, 2u) << "nothing goes out";
    EXPECT_TRUE(a.Owed());
  }

  file.bytes = withNote;
  b.answers = {{b.Answer(0xB3)}};
  EXPECT_EQ(b.Exchange(0xC3), Ok(0xB3));  // a real settlement of a's note
  const std::vector<uint8_t> settled = file.bytes;
  a.answers = {{}};
  b.answers = {{}};
  EXPECT_EQ(b.Exchange(0xC4), kCommError);  // the record goes on
  file.bytes = settled;                      // and the copy is put back
  a.answers = {{a.Answer(0xA4)}};
  EXPECT_EQ(a.Exchange(0xC4), Ok(0xA4));
}

// The record is written in place, once per exchange that changes it, and only then: a file
// longer than the record keeps its tail, and an exchange that finds nothing pending writes
// nothing.
TEST(HidExchange, TheRecordIsWrittenInPlaceOnlyWhenItChanges) {
  LockFile file;
  file.bytes.assign(kv::devlib::kTokenRecordSize + 8, 0x33);
  Channel a(file, kKey), b(file, kOtherKey);
  a.answers = {{a.Answer(0xA1)}, {a.Answer(0xA2)}, {}};
  EXPECT_EQ(a.Exchange(0xC1), Ok(0xA1));  // a record made afresh
  EXPECT_EQ(file.writes, 1);
  EXPECT_EQ(a.Exchange(0xC2), Ok(0xA2));
  EXPECT_EQ(file.writes, 1);
  EXPECT_EQ(a.Exchange(0xC3), kCommError);  // times out: a note
  EXPECT_EQ(file.writes, 2);
  EXPECT_EQ(a.Exchange(0xC4), kCommError);  // still owed: fails without sending
  EXPECT_EQ(file.writes, 2);
  b.answers = {{b.Answer(0xB1)}, {b.Answer(0xB2)}};
  EXPECT_EQ(b.Exchange(0xC1), Ok(0xB1));  // settles a's note
  EXPECT_EQ(file.writes, 3);
  EXPECT_EQ(b.Exchange(0xC2), Ok(0xB2));
  EXPECT_EQ(file.writes, 3);
  ASSERT_EQ(file.bytes.size(), kv::devlib::kTokenRecordSize + 8);
  EXPECT_EQ(std::vector<uint8_t>(file.bytes.end() - 8, file.bytes.end()), std::vector<uint8_t>(8, 0x33));
}

// A report at an offset of 1024 or more once the answer has begun ends the exchange at
// once; nothing is owed and the next exchange works. Before the answer has begun, such a
// report can be another channel's answer deciphered under this key, so it is skipped: the
// exchange takes its own answer that follows, or, when none comes, keeps the note. While
// an owed answer is drained the same holds: skipped before the answer's start, the answer
// given up after it.
TEST(HidExchange, AReportAtOffset1024BreaksOnlyAnAnswerThatHasBegun) {
  const HidReport start = ChunkUnder(kKey, 150, 0, std::vector<uint8_t>(58, 0x11));
  for (const uint16_t offset : {uint16_t{0x0400}, uint16_t{0x8000}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(offset);
    LockFile file;
    Channel a(file, kKey);
    const HidReport bad = ChunkUnder(kKey, 2, offset, {0x90, 0x00});
    a.answers = {{start, bad, a.Answer(0xA1)}, {a.Answer(0xA2)}};
    EXPECT_EQ(a.Exchange(0xC1), kCommError);
    EXPECT_FALSE(a.Owed());
    EXPECT_EQ(a.Exchange(0xC2), Ok(0xA2));

    a.answers = {{bad, a.Answer(0xA3)}};
    EXPECT_EQ(a.Exchange(0xC3), Ok(0xA3));

    a.answers = {{bad}};
    EXPECT_EQ(a.Exchange(0xC4), kCommError);
    ASSERT_TRUE(a.Owed());
    a.device.QueueInput(bad);
    EXPECT_EQ(a.Exchange(0xC5), kCommError);
    EXPECT_TRUE(a.Owed()) << "a report that may be noise gives nothing up";
    a.device.QueueInput(a.Answer(0xA4));
    a.answers = {{a.Answer(0xA5)}};
    EXPECT_EQ(a.Exchange(0xC5), Ok(0xA5));

    a.answers = {{start}};
    EXPECT_EQ(a.Exchange(0xC6), kCommError);
    ASSERT_TRUE(a.Owed());
    a.device.QueueInput(bad);
    EXPECT_EQ(a.Exchange(0xC7), kCommError);
    EXPECT_FALSE(a.Owed()) << "the answer that had begun is broken";
    a.answers = {{a.Answer(0xA8)}};
    EXPECT_EQ(a.Exchange(0xC8), Ok(0xA8));
  }
}

// A device whose input cannot be read (gone) while an answer is owed answers
// KV_E_ERROR_UNKNOWN, as one whose flush fails does when nothing is owed.
TEST(HidExchange, AVanishedDeviceIsNotABusyOne) {
  LockFile file;
  Channel a(file, kKey);
  a.answers = {{}};
  EXPECT_EQ(a.Exchange(0xC1), kCommError);
  ASSERT_TRUE(a.Owed());
  a.device.FailReads(true);
  a.device.FailFlush(true);
  EXPECT_EQ(a.Exchange(0xC2).first, KV_E_ERROR_UNKNOWN);
  EXPECT_EQ(a.sent, 1u);
}

// The record's bytes: what goes in comes out (the newest marks that fit); anything else is
// no record.
TEST(TokenRecord, WhatGoesInComesOutAndNothingElseIsARecord) {
  using kv::devlib::NoteMark;
  TokenRecord record{{0x0123456789ABCDEFull, 7}, {}};
  for (NoteMark m = 1; m <= kv::devlib::kRecordMarks + 3; ++m) record.settled.push_back(m);
  const auto bytes = FormatTokenRecord(record);
  const auto back = ParseTokenRecord(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pending, record.pending);
  EXPECT_EQ(back->settled, std::vector<NoteMark>(record.settled.end() - kv::devlib::kRecordMarks, record.settled.end()));
  std::vector<uint8_t> longer(bytes.begin(), bytes.end());
  longer.resize(bytes.size() + 32, 0xEE);
  EXPECT_TRUE(ParseTokenRecord(longer)) << "bytes after the record do not matter";
  const auto empty = ParseTokenRecord(FormatTokenRecord({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->pending.empty() && empty->settled.empty());

  EXPECT_FALSE(ParseTokenRecord(std::span(bytes.data(), bytes.size() - 1)));
  EXPECT_FALSE(ParseTokenRecord({}));
  // The record of an earlier version: "KVTR", version 1, epoch, two numbers, checksum.
  std::vector<uint8_t> older = {'K', 'V', 'T', 'R', 1};
  older.resize(bytes.size(), 0);
  EXPECT_FALSE(ParseTokenRecord(older));
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto changed = bytes;
    changed[i] ^= 0x01;
    EXPECT_FALSE(ParseTokenRecord(changed)) << "byte " << i;
  }
  EXPECT_NE(kv::devlib::NewNoteMark(), kv::devlib::NewNoteMark());
}

}  // namespace
