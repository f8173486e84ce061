// An emulated token inside the test process, reached through scripted HID devices, for
// tests that must see or tamper with single reports. Each device is one connection.
#pragma once

#include <functional>
#include <memory>

#include "emulator/token_link.h"
#include "platform/testing/hid_scripted.h"
#include "platform/testing/temp_dir.h"
#include "kv520_32.h"

namespace kv::devlib::testing {

class InProcessToken {
 public:
  // May change the token's answer reports before the host reads them.
  using Tamper = std::function<void(std::vector<platform::HidReport>& answer)>;

  InProcessToken()
      : key_(std::make_shared<const emulator::TokenPrivateKey>(emulator::TokenPrivateKey::Load(KV_TOKEN_KEY_FILE))),
        token_(temp_.Path() / "token", key_, {.diagnostics = true}),
        link_(token_) {}

  std::unique_ptr<platform::testing::ScriptedHidDevice> Device(Tamper tamper = {},
                                                                platform::HidCaps caps = {65, 65, 65}) {
    const emulator::ConnectionId id = next_++;
    link_.Connect(id);
    return std::make_unique<platform::testing::ScriptedHidDevice>(
        [this, id, tamper](const platform::HidReport& written) {
          auto answer = link_.OnReport(id, written);
          if (tamper && !answer.empty()) tamper(answer);
          return answer;
        },
        platform::HidAttributes{KV520_VENDOR_ID, KV520_PRODUCT_ID}, caps);
  }

  // An opener for ScriptedHidBackend::Add.
  platform::testing::ScriptedHidBackend::Opener Opener(Tamper tamper = {}) {
    return [this, tamper] {
      platform::HidOpenResult r;
      r.device = Device(tamper);
      return r;
    };
  }

  emulator::EmulatedToken& Token() { return token_; }

 private:
  platform::testing::TempDir temp_;
  std::shared_ptr<const emulator::TokenPrivateKey> key_;
  emulator::EmulatedToken token_;
  emulator::TokenLink link_;
  emulator::ConnectionId next_ = 1;
};

}  // namespace kv::devlib::testing
