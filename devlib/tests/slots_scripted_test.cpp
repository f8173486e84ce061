// Enumeration and opening over scripted HID interfaces: which interfaces are tokens, the
// path that does not fit a slot, a key answer that is not below the modulus, failures in
// the middle of KVOpen, and the pointers the caller must give.
#include <cstring>

#include <gtest/gtest.h>

#include "in_process_token.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"
#include "platform/testing/hid_recording.h"

namespace {

using kv::devlib::DeviceSlots;
using kv::devlib::testing::InProcessToken;
using kv::platform::HidOpenError;
using kv::platform::HidOpenResult;
using kv::platform::HidReport;
using kv::platform::testing::ScopedHidBackends;
using kv::platform::testing::ScriptedHidBackend;
using kv::platform::testing::ScriptedHidDevice;

ScriptedHidBackend::Opener Fake(uint16_t vendor, uint16_t product, uint16_t feature) {
  return [=] {
    HidOpenResult r;
    r.device = std::make_unique<ScriptedHidDevice>([](const HidReport&) { return std::vector<HidReport>{}; },
                                                   kv::platform::HidAttributes{vendor, product},
                                                   kv::platform::HidCaps{65, 65, feature});
    return r;
  };
}

ScriptedHidBackend::Opener Refused(HidOpenError error) {
  return [=] {
    HidOpenResult r;
    r.error = error;
    return r;
  };
}

class ScriptedSlots : public ::testing::Test {
 protected:
  ScriptedSlots() : backend(std::make_shared<ScriptedHidBackend>()), use({backend}) {}

  // Enumerates and returns the paths of the first `n` slots.
  std::vector<std::string> Enumerate(uint32_t expected) {
    std::vector<KVContext> contexts(expected + 1);
    uint32_t count = static_cast<uint32_t>(contexts.size());
    EXPECT_EQ(KVEnum(contexts.data(), &count), KV_S_SUCCESS);
    EXPECT_EQ(count, expected);
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < count; ++i) paths.push_back(DeviceSlots[i].szPath);
    return paths;
  }

  std::shared_ptr<ScriptedHidBackend> backend;
  ScopedHidBackends use;
  InProcessToken token;
};

TEST_F(ScriptedSlots, OnlyInterfacesWithTheIdsAndAFittingFeatureReportAreTokens) {
  backend->Add("keyboard", Refused(HidOpenError::SharingViolation));
  backend->Add("a", token.Opener());
  backend->Add("wrong-vendor", Fake(0x1234, KV520_PRODUCT_ID, 65));
  backend->Add("wrong-product", Fake(KV520_VENDOR_ID, 0x0521, 65));
  backend->Add("feature-64", Fake(KV520_VENDOR_ID, KV520_PRODUCT_ID, 64));
  backend->Add("denied", Refused(HidOpenError::AccessDenied));
  backend->Add("feature-73", Fake(KV520_VENDOR_ID, KV520_PRODUCT_ID, 73));
  EXPECT_EQ(Enumerate(2), (std::vector<std::string>{"scripted:a", "scripted:feature-73"}));
  EXPECT_EQ(kv::devlib::DeviceCount, 2u);
}

TEST_F(ScriptedSlots, APathLongerThanTheSlotFieldIsSkippedNotCut) {
  const std::string fits(288 - std::strlen("scripted:"), 'f');
  const std::string tooLong(289 - std::strlen("scripted:"), 'l');
  backend->Add(tooLong, token.Opener());
  backend->Add(fits, token.Opener());
  const auto paths = Enumerate(1);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], "scripted:" + fits);
  EXPECT_EQ(paths[0].size(), 288u);
}

TEST_F(ScriptedSlots, ANewScanRewritesOnlyTheSlotsItReports) {
  backend->Add("a", token.Opener());
  backend->Add("b", token.Opener());
  Enumerate(2);
  backend->Remove("scripted:a");
  backend->Remove("scripted:b");
  backend->Add("c", token.Opener());
  EXPECT_EQ(Enumerate(1), std::vector<std::string>{"scripted:c"});
  EXPECT_STREQ(DeviceSlots[1].szPath, "scripted:b");  // left as it was
}

TEST_F(ScriptedSlots, RequiredPointersAreChecked) {
  EXPECT_EQ(KVEnum(nullptr, nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVOpen(nullptr), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(KVClose(nullptr), KV_E_INVALID_CONTEXT);
}

TEST_F(ScriptedSlots, KeyAnswerNotBelowTheModulusFailsTheOpenAndKeepsNoKey) {
  backend->Add("t", token.Opener([](std::vector<HidReport>& answer) {
    // Replace the key request's plain answer with 64 bytes of FF and 90 00.
    if (answer.size() != 2) return;
    std::vector<uint8_t> bytes(64, 0xFF);
    bytes.push_back(0x90);
    bytes.push_back(0x00);
    answer = kv::emulator::TokenLink::AnswerReports(bytes, true, nullptr);
  }));
  Enumerate(1);
  std::memset(DeviceSlots[0].bChannelKey, 0xAB, 8);
  KVContext context{};
  EXPECT_EQ(KVOpen(&context), KV_E_COMM_ERROR);
  EXPECT_EQ(DeviceSlots[0].bOpened, 1);  // open, to be closed by the caller
  const uint8_t zero[8] = {};
  EXPECT_EQ(std::memcmp(DeviceSlots[0].bChannelKey, zero, 8), 0);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

TEST_F(ScriptedSlots, FailuresInsideKVOpen) {
  backend->Add("t", token.Opener());
  Enumerate(1);
  KVContext context{};

  // The key request refused: its code, the slot stays open with its old key.
  auto keep = token.Token().Commands();
  token.Token().Commands().Register(0x47, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
    return kv::emulator::CardResponse::Status(0x6A81);
  });
  std::memset(DeviceSlots[0].bChannelKey, 0xAB, 8);
  EXPECT_EQ(KVOpen(&context), KV_E_UNSUPPORTED);
  EXPECT_EQ(DeviceSlots[0].bOpened, 1);
  EXPECT_EQ(DeviceSlots[0].bChannelKey[0], 0xAB);
  EXPECT_EQ(KVOpen(&context), KV_E_ALREADY_OPENED);
  ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
  token.Token().Commands() = keep;

  // The device information refused: its code, raw when the map does not know it.
  token.Token().Commands().Register(0xCA, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
    return kv::emulator::CardResponse::Status(0x6E00);
  });
  EXPECT_EQ(KVOpen(&context), 0x00006E00u);
  ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
  token.Token().Commands() = keep;

  // The customer number refused: the open succeeds with customer 0.
  token.Token().Hardware().customer = 77;
  EXPECT_EQ(KVOpen(&context), KV_S_SUCCESS);
  EXPECT_EQ(context.dwCustomer, 77u);
  ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
  token.Token().Commands().Register(0xCC, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
    return kv::emulator::CardResponse::Status(0x6A82);
  });
  context.dwCustomer = 5;
  EXPECT_EQ(KVOpen(&context), KV_S_SUCCESS);
  EXPECT_EQ(context.dwCustomer, 0u);
  ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
}

TEST_F(ScriptedSlots, AnInterfaceGoneSinceTheScanIsKeyRemoved) {
  bool present = true;
  backend->Add("t", [&] { return present ? token.Opener()() : Refused(HidOpenError::NotFound)(); });
  Enumerate(1);
  present = false;
  KVContext context{};
  EXPECT_EQ(KVOpen(&context), KV_E_KEY_REMOVED);
  EXPECT_EQ(DeviceSlots[0].bOpened, 0);
  EXPECT_EQ(context.hLock, 0u);
}

TEST_F(ScriptedSlots, AContextWithAHandleOpensNothing) {
  backend->Add("t", token.Opener());
  Enumerate(1);
  KVContext context{};
  context.hLock = 12345;  // not a device of this slot: nothing is opened, exchanges fail
  EXPECT_EQ(KVOpen(&context), KV_E_ERROR_UNKNOWN);
  EXPECT_EQ(DeviceSlots[0].bOpened, 1);
  EXPECT_EQ(DeviceSlots[0].hDevice, 0u);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

}  // namespace
