// A handle leaves its channel key behind when a call on it ends without its whole answer,
// and has none after an open whose key request failed: its next call agrees a new key
// before the command goes out. So a late answer under the old key, whenever it comes, is
// skipped; a key request that fails ends the call with nothing else sent; and a key answer
// of another handle's given-up request makes a call fail, never succeed with a wrong
// answer. Over an emulated token in the test process, every report on the wire recorded.
#include <cstring>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "device_helpers.h"
#include "in_process_token.h"
#include "internal/device_slots.h"
#include "kv520_32.h"
#include "platform/testing/hid_recording.h"
#include "protocol/report_cipher.h"

namespace {

using kv::devlib::DeviceSlots;
using kv::devlib::testing::Echo;
using kv::platform::HidReport;

// The key request's one report as it goes out, in plain.
HidReport KeyRequestReport() {
  HidReport report{};
  const uint8_t head[] = {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x47, 0x47, 0x4B, 0x00, 0x00};
  std::memcpy(report.data(), head, sizeof head);
  return report;
}

// Echo data of `length` bytes that names `tag`.
std::vector<uint8_t> Data(uint8_t tag, size_t length = 5) {
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(tag + i);
  return data;
}

class KeyRenewal : public ::testing::Test {
 protected:
  // What happens to one answer of the token on its way to the host.
  using Step = std::function<void(std::vector<HidReport>&)>;

  KeyRenewal() {
    backend_->Add("token", token_.Opener([this](std::vector<HidReport>& answer) {
      if (steps_.empty()) return;
      const Step step = std::move(steps_.front());
      steps_.pop_front();
      step(answer);
    }));
    uint32_t count = 1;
    EXPECT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
  }
  ~KeyRenewal() override {
    KVClose(&context_);
    KVClose(&second_);
  }

  // The answer is held back from its report `from` on: the token stalls there (until Late).
  Step Hold(size_t from = 0) {
    return [this, from](std::vector<HidReport>& answer) {
      held_.insert(held_.end(), answer.begin() + static_cast<std::ptrdiff_t>(std::min(from, answer.size())),
                   answer.end());
      answer.resize(std::min(from, answer.size()));
    };
  }
  // The reports held back come now, before this answer.
  Step Late() {
    return [this](std::vector<HidReport>& answer) {
      answer.insert(answer.begin(), held_.begin(), held_.end());
      held_.clear();
    };
  }
  static Step Pass() {
    return [](std::vector<HidReport>&) {};
  }

  // The reports written since the last call.
  std::vector<HidReport> Writes() {
    auto writes = trace_->Writes();
    trace_->Clear();
    return writes;
  }

  // Opens the second slot on the same token (another handle, as another process has).
  void OpenSecond() {
    std::memcpy(DeviceSlots[1].szPath, DeviceSlots[0].szPath, sizeof DeviceSlots[0].szPath);
    second_.dwIndex = 1;
    ASSERT_EQ(KVOpen(&second_), KV_S_SUCCESS);
  }

  // An echo of `data` on `context` that must fail with `code`, or succeed with its data.
  void ExpectEcho(KVContext& context, const std::vector<uint8_t>& data, uint32_t code = KV_S_SUCCESS) {
    std::vector<uint8_t> answer;
    EXPECT_EQ(Echo(context, data, answer), code);
    if (code == KV_S_SUCCESS) {
      EXPECT_EQ(answer, data);
    }
  }

  // The command that `wire` carries (a single report), deciphered under the slot's key.
  std::vector<uint8_t> Command(const HidReport& wire, const KVContext& context) {
    HidReport plain = wire;
    kv::protocol::TokenDecipherCommand(&wire[1], &plain[1], DeviceSlots[context.dwIndex].bChannelKey);
    return std::vector<uint8_t>(plain.begin() + 7, plain.begin() + 7 + plain[6]);
  }

  kv::platform::testing::ScopedEnv limit_{kv::platform::kReportTimeoutVariable, "100"};
  kv::devlib::testing::InProcessToken token_;
  std::deque<Step> steps_;
  std::vector<HidReport> held_;
  std::shared_ptr<kv::platform::testing::ScriptedHidBackend> backend_ =
      std::make_shared<kv::platform::testing::ScriptedHidBackend>();
  std::shared_ptr<kv::platform::testing::HidTrace> trace_ = std::make_shared<kv::platform::testing::HidTrace>();
  kv::platform::testing::ScopedHidBackends use_{
      {std::make_shared<kv::platform::testing::RecordingHidBackend>(kv::platform::HidBackendList{backend_}, trace_)}};
  KVContext context_{};
  KVContext second_{};
};

// A call gives up on an echo whose answer the token holds back, whole or after its first
// report of three. The next call sends the key request, then its command under the new
// key, and gets its own answer, wherever the late answer comes; the call after it goes out
// at once. A call that the token answers with a failing status word keeps the key.
TEST_F(KeyRenewal, ACallThatGaveUpLeavesItsKeyBehind) {
  struct Case {
    const char* what;
    size_t heldFrom;     // the report of the given-up answer from which the token stalls
    bool beforeKeyAnswer;  // the held reports come before the key answer, else before the echo's
  } cases[] = {
      {"whole, late before the key answer", 0, true},
      {"whole, late before the next answer", 0, false},
      {"cut after one report, the rest before the key answer", 1, true},
      {"cut after one report, the rest before the next answer", 1, false},
  };
  ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  uint8_t tag = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t oldKey[8];
    std::memcpy(oldKey, DeviceSlots[0].bChannelKey, sizeof oldKey);
    steps_ = {Hold(c.heldFrom)};
    ExpectEcho(context_, Data(tag, 150), KV_E_COMM_ERROR);
    ASSERT_FALSE(held_.empty());
    Writes();

    steps_ = c.beforeKeyAnswer ? std::deque<Step>{Late(), Pass()} : std::deque<Step>{Pass(), Late()};
    ExpectEcho(context_, Data(tag + 1));
    EXPECT_TRUE(held_.empty()) << "the late reports came";
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], KeyRequestReport());
    EXPECT_NE(std::memcmp(DeviceSlots[0].bChannelKey, oldKey, sizeof oldKey), 0) << "a new key";
    EXPECT_EQ(Command(writes[1], context_)[1], kv::emulator::kEchoIns) << "the echo under the new key";

    ExpectEcho(context_, Data(tag + 2));
    EXPECT_EQ(Writes().size(), 1u) << "no key request while the key is usable";
    tag += 0x10;
  }

  uint8_t info[5];
  uint32_t length = sizeof info;
  EXPECT_EQ(KVControl(&context_, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>("0077"), 4, info, sizeof info,
                      &length),
            KV_E_FILE_NOT_FOUND);
  Writes();
  ExpectEcho(context_, Data(0x70));
  EXPECT_EQ(Writes().size(), 1u) << "an answer that came keeps the key, whatever its status word";
}

// An open whose key request the token refused, and one whose information read got no
// answer, leave the slot open without a usable key: its next call agrees one first and
// works, without a close and open.
TEST_F(KeyRenewal, AFailedOpensNextCallAgreesAKeyFirst) {
  const auto commands = token_.Token().Commands();
  for (const bool keyRefused : {true, false}) {
    SCOPED_TRACE(keyRefused ? "key request refused" : "information read unanswered");
    if (keyRefused) {
      token_.Token().Commands().Register(0x47, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
        return kv::emulator::CardResponse::Status(0x6A81);
      });
      EXPECT_EQ(KVOpen(&context_), KV_E_UNSUPPORTED);
      token_.Token().Commands() = commands;
    } else {
      steps_ = {Pass(), Hold()};  // the key answer, then the device information held back
      EXPECT_EQ(KVOpen(&context_), KV_E_COMM_ERROR);
      held_.clear();
    }
    ASSERT_EQ(DeviceSlots[0].bOpened, 1);
    Writes();
    uint8_t serial[8] = {};
    uint32_t length = sizeof serial;
    EXPECT_EQ(KVControl(&context_, KV_GET_SERIAL_NUMBER, nullptr, 0, serial, sizeof serial, &length), KV_S_SUCCESS);
    EXPECT_EQ(std::memcmp(serial, token_.Token().Hardware().serial.data(), sizeof serial), 0);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], KeyRequestReport());
    EXPECT_EQ(KVClose(&context_), KV_S_SUCCESS);
  }
}

// After a call gave up, the key request of the next call fails: refused by the token, an
// answer that is not below the modulus, or no answer. The call ends with that failure and
// nothing but the key request goes out; the call after it agrees a key and works.
TEST_F(KeyRenewal, AKeyRequestThatFailsEndsTheCall) {
  ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  const auto commands = token_.Token().Commands();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    uint32_t code;
  } cases[] = {
      {"refused",
       [&] {
         token_.Token().Commands().Register(0x47, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
           return kv::emulator::CardResponse::Status(0x6A81);
         });
       },
       KV_E_UNSUPPORTED},
      {"not below the modulus",
       [&] {
         steps_ = {[](std::vector<HidReport>& answer) {
           std::vector<uint8_t> bytes(64, 0xFF);
           bytes.push_back(0x90);
           bytes.push_back(0x00);
           answer = kv::emulator::TokenLink::AnswerReports(bytes, true, nullptr);
         }};
       },
       KV_E_COMM_ERROR},
      {"unanswered", [&] { steps_ = {Hold()}; }, KV_E_COMM_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps_ = {Hold()};
    ExpectEcho(context_, Data(0x20), KV_E_COMM_ERROR);
    held_.clear();
    Writes();
    c.arrange();
    ExpectEcho(context_, Data(0x30), c.code);
    EXPECT_EQ(Writes(), std::vector<HidReport>{KeyRequestReport()}) << "only the key request went out";
    token_.Token().Commands() = commands;
    steps_.clear();
    held_.clear();
    ExpectEcho(context_, Data(0x40));
    EXPECT_EQ(Writes().size(), 2u);
  }
}

// Handle G's key request is given up; its plain answer comes while handle H agrees a new
// key, before H's own, and H takes it: a key the token holds for G, not for H. The token
// cannot read H's command and answers nothing, so H's call fails; H's next call agrees a
// key of its own and works, and so does G's.
TEST_F(KeyRenewal, AnotherHandlesKeyAnswerFailsTheCallNeverGivesAWrongAnswer) {
  ASSERT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  OpenSecond();
  for (KVContext* context : {&context_, &second_}) {
    steps_ = {Hold()};
    ExpectEcho(*context, Data(0x50), KV_E_COMM_ERROR);
    held_.clear();
  }
  steps_ = {Hold()};
  ExpectEcho(second_, Data(0x51), KV_E_COMM_ERROR);  // G's key answer held back
  ASSERT_EQ(held_.size(), 2u);

  const uint32_t malformed = token_.Token().Statistics().malformedReports;
  steps_ = {Late()};
  ExpectEcho(context_, Data(0x52), KV_E_COMM_ERROR);
  EXPECT_EQ(token_.Token().Statistics().malformedReports, malformed + 1) << "the token could not read H's command";

  ExpectEcho(context_, Data(0x53));
  ExpectEcho(second_, Data(0x54));
}

}  // namespace
