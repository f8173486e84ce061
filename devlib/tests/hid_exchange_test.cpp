// Card command exchanges, report by report, through a recording transport in front of a
// scripted token: the framing of commands and answers, the cipher on the wire, and the
// answers a misbehaving token gets.
#include "internal/hid_exchange.h"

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

// A report at an offset of 1024 or more once the answer has begun ends the exchange at
// once: the answer's own report that would follow is not waited for. Before the answer
// has begun, such a report can be another channel's answer deciphered under this key, so
// it is skipped: the exchange takes its own answer that follows, or fails when none comes.
TEST(HidExchange, AReportAtOffset1024BreaksOnlyAnAnswerThatHasBegun) {
  const HidReport start = ChunkUnder(kKey, 150, 0, std::vector<uint8_t>(58, 0x11));
  const HidReport own = AnswerUnder(kKey, {0xA1, 0x90, 0x00});
  for (const uint16_t offset : {uint16_t{0x0400}, uint16_t{0x8000}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(offset);
    const HidReport bad = ChunkUnder(kKey, 2, offset, {0x90, 0x00});
    struct Case {
      const char* what;
      std::vector<HidReport> answer;
      uint32_t result;
      size_t reads;  // the reports read before the exchange ended
    } cases[] = {
        {"after the start", {start, bad, own}, KV_E_COMM_ERROR, 2},
        {"before the start, the own answer after it", {bad, own}, KV_S_SUCCESS, 2},
        {"before the start, nothing after it", {bad}, KV_E_COMM_ERROR, 1},
    };
    for (const Case& c : cases) {
      Bench bench(c.answer);
      CardCommand command = bench.Command({0x00, 0xCA, 0, 0, 0, 0});
      EXPECT_EQ(bench.Exchange(command), c.result) << c.what;
      if (c.result == KV_S_SUCCESS) {
        EXPECT_EQ(command.bCommand[6], 0xA1) << c.what;
      }
      EXPECT_EQ(bench.trace->Reads().size(), c.reads) << c.what;
    }
  }
}

}  // namespace
