// A token whose answer is cut off for good, or carries a report at an impossible offset:
// the call fails, and the context goes on working through the real device functions and
// the lock of the token, without a close and open.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "in_process_token.h"
#include "internal/device_slots.h"
#include "kv520_32.h"
#include "platform/testing/hid_recording.h"
#include "protocol/report_cipher.h"

namespace {

using kv::platform::HidReport;

class CutAnswer : public ::testing::Test {
 protected:
  CutAnswer() {
    backend_->Add("token", token_.Opener([this](std::vector<HidReport>& answer) {
      if (tamper_) tamper_(answer);
    }));
    uint32_t count = 1;
    EXPECT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    EXPECT_EQ(KVOpen(&context_), KV_S_SUCCESS);
    EXPECT_EQ(KVVerifyPin(&context_, reinterpret_cast<const uint8_t*>("409613754096137540961375"), 24, KV_DEV_PIN),
              KV_S_SUCCESS);
  }
  ~CutAnswer() override { KVClose(&context_); }

  // Changes the next answer of more than `reports` reports (the tamper is used once).
  void TamperNext(size_t reports, std::function<void(std::vector<HidReport>&)> change) {
    tamper_ = [this, reports, change](std::vector<HidReport>& answer) {
      if (answer.size() <= reports) return;
      change(answer);
      tamper_ = nullptr;
    };
  }

  // Generates a 512-bit key pair into `publicId` and `privateId`; checks the answer's
  // lengths and key headers when it succeeds.
  uint32_t GenerateKeyPair(const char* publicId, const char* privateId) {
    uint8_t publicKey[1000] = {}, privateKey[1000] = {};
    uint32_t publicLength = sizeof publicKey, privateLength = sizeof privateKey;
    const uint32_t r =
        KVGenRsaKey(&context_, 512, 65537, publicId, privateId, publicKey, &publicLength, privateKey, &privateLength);
    if (r == KV_S_SUCCESS) {
      EXPECT_EQ(publicLength, 76u) << publicId;
      EXPECT_EQ(privateLength, 180u) << publicId;
      const uint8_t publicHead[] = {0x00, 0x00, 0x00, 0x40}, privateHead[] = {0x01, 0x00, 0x00, 0x20};
      EXPECT_EQ(std::memcmp(publicKey, publicHead, 4), 0) << publicId;
      EXPECT_EQ(std::memcmp(privateKey, privateHead, 4), 0) << publicId;
    }
    return r;
  }

  // Five calls that each check their answer: key pairs into new files (their IDs from
  // `firstId` on) and the serial number.
  int FailuresOfFiveCalls(int firstId) {
    int failed = 0;
    for (int i = 0; i < 5; ++i) {
      uint32_t r;
      if (i % 2 == 0) {
        char publicId[5], privateId[5];
        std::snprintf(publicId, sizeof publicId, "%04X", firstId + i);
        std::snprintf(privateId, sizeof privateId, "%04X", firstId + i + 1);
        r = GenerateKeyPair(publicId, privateId);
      } else {
        uint8_t serial[8] = {};
        uint32_t length = 0;
        r = KVControl(&context_, KV_GET_SERIAL_NUMBER, nullptr, 0, serial, sizeof serial, &length);
        if (r == KV_S_SUCCESS) {
          EXPECT_EQ(length, 8u);
          EXPECT_EQ(std::memcmp(serial, context_.bID, 8), 0) << "the token's serial number";
        }
      }
      if (r != KV_S_SUCCESS) {
        EXPECT_EQ(r, KV_E_COMM_ERROR) << "call " << i;
        ++failed;
        EXPECT_EQ(i, 0) << "only the first call after the token is idle may fail";
      }
    }
    return failed;
  }

  const uint8_t* ChannelKey() const { return kv::devlib::DeviceSlots[context_.dwIndex & 0xFF].bChannelKey; }

  kv::devlib::testing::InProcessToken token_;
  std::function<void(std::vector<HidReport>&)> tamper_;
  std::shared_ptr<kv::platform::testing::ScriptedHidBackend> backend_ =
      std::make_shared<kv::platform::testing::ScriptedHidBackend>();
  kv::platform::testing::ScopedHidBackends use_{kv::platform::HidBackendList{backend_}};
  KVContext context_{};
};

// The key pair's answer (258 bytes) stops after its first three reports, for good.
TEST_F(CutAnswer, AnAnswerCutOffForGoodFailsOneCallAtMost) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TamperNext(3, [](std::vector<HidReport>& answer) { answer.resize(3); });
    EXPECT_EQ(GenerateKeyPair(round ? "0003" : "0001", round ? "0004" : "0002"), KV_E_COMM_ERROR);
    EXPECT_LE(FailuresOfFiveCalls(0x10 + round * 0x10), 1);
  }
}

// The key pair's answer carries a report at offset 1024 or more: the call fails at once,
// and the calls after it work.
TEST_F(CutAnswer, AReportAtAnImpossibleOffsetFailsOnlyItsOwnCall) {
  const uint16_t offsets[] = {0x0400, 0x7FFF};
  for (const uint16_t offset : offsets) {
    SCOPED_TRACE(offset);
    const uint8_t* key = ChannelKey();
    TamperNext(1, [key, offset](std::vector<HidReport>& answer) {
      HidReport& report = answer[1];
      kv::protocol::HostDecipherAnswer(&report[1], &report[1], key);
      report[3] = static_cast<uint8_t>(offset >> 8);
      report[4] = static_cast<uint8_t>(offset);
      kv::protocol::TokenEncipherAnswer(&report[1], &report[1], key);
    });
    EXPECT_EQ(GenerateKeyPair(offset == 0x0400 ? "0001" : "0003", offset == 0x0400 ? "0002" : "0004"),
              KV_E_COMM_ERROR);
    EXPECT_EQ(FailuresOfFiveCalls(offset == 0x0400 ? 0x10 : 0x20), 0);
  }
}

}  // namespace
