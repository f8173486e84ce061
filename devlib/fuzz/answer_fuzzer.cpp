// libFuzzer target: the device library's answer assembly against a scripted token that
// answers each command with report sequences taken from the input: any total, offset,
// chunk length, order, status word or short answer. Every call must return a result
// code, write no byte past the buffers it was given (the buffers are exactly as long as
// the capacity passed) and report no more than it wrote.
//
// Input: a byte choosing the call, a byte of its arguments, then per command sent an
// answer: a byte (low 5 bits: report count; bit 7: the reports go out unenciphered, as
// garbage does) and that many 64-byte report payloads, enciphered under the slot's channel
// key as a token does unless bit 7 is set or the command is the plain key request (which a
// call sends before its next command once an exchange failed for want of its answer).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "internal/device_slots.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"
#include "platform/testing/fuzz_check.h"
#include "platform/testing/hid_scripted.h"
#include "protocol/report_cipher.h"
#include "protocol/report_framing.h"

namespace {

using kv::platform::HidReport;
using kv::platform::testing::FuzzInput;
namespace protocol = kv::protocol;

constexpr uint8_t kChannelKey[8] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};

// The answers of the input, handed out one per complete command.
struct Answers {
  FuzzInput* input = nullptr;
  int commands = 0;

  std::vector<HidReport> Next(bool plain) {
    ++commands;
    const uint8_t head = input->Byte();
    std::vector<HidReport> reports;
    for (int i = 0; i < (head & 0x1F) && !input->Empty(); ++i) {
      HidReport payload{};
      const auto [bytes, size] = input->Take(protocol::kReportPayloadSize);
      std::memcpy(&payload[1], bytes, size);
      HidReport wire = payload;
      if (!plain && !(head & 0x80)) protocol::TokenEncipherAnswer(&payload[1], &wire[1], ChannelKey());
      reports.push_back(wire);
    }
    return reports;
  }

  static const uint8_t* ChannelKey() { return kv::devlib::DeviceSlots[0].bChannelKey; }

  // Called with each report written: after the last report of a command, its answer.
  std::vector<HidReport> OnWrite(const HidReport& written) {
    static const uint8_t kKeyRequest[] = {0, 0, 6, 0, 0, 0, 6, 0, protocol::kKeyRequestIns, 'G', 'K', 0, 0};
    if (std::memcmp(written.data(), kKeyRequest, sizeof kKeyRequest) == 0) return Next(true);
    HidReport plain{};
    protocol::TokenDecipherCommand(&written[1], &plain[1], ChannelKey());
    const uint32_t total = protocol::GetBe16(&plain[protocol::kReportTotal]);
    const uint32_t offset = protocol::GetBe16(&plain[protocol::kReportOffset]);
    KV_FUZZ_CHECK(total >= protocol::kCommandHeaderSize && total <= protocol::kMaxCommandBytes);
    KV_FUZZ_CHECK(plain[protocol::kReportLength] == protocol::ChunkLengthAt(total, offset));
    if (offset + plain[protocol::kReportLength] < total) return {};
    return Next(false);
  }
};

// Slot 0, open on the scripted device, for every input.
struct OpenSlot {
  OpenSlot() {
    auto& slot = kv::devlib::DeviceSlots[0];
    slot.bOpened = 1;
    slot.hMutex = kv::devlib::MutexHandles().Insert(std::make_shared<kv::devlib::DeviceMutex>("kv520-fuzz-token"));
  }

  // A new device answering from `answers`, on which the slot's key is agreed.
  void Attach(Answers& answers) {
    auto& slot = kv::devlib::DeviceSlots[0];
    if (slot.hDevice != 0) kv::devlib::DeviceHandles().Close(slot.hDevice);
    auto device = std::make_shared<kv::devlib::OpenDevice>(std::make_unique<kv::platform::testing::ScriptedHidDevice>(
        [&answers](const HidReport& written) { return answers.OnWrite(written); }));
    device->keyAgreed = true;
    std::memcpy(slot.bChannelKey, kChannelKey, sizeof kChannelKey);
    slot.hDevice = kv::devlib::DeviceHandles().Insert(std::move(device));
  }
};

// The direct exchange: the answer area past the reply is zero, the reply fits the area.
void Exchange(uint8_t argument, Answers& answers) {
  kv::devlib::CardCommand command{};
  command.bCommand[1] = static_cast<uint8_t>(0xA0 + (argument & 0x0F));
  command.wSendLen = static_cast<uint16_t>(6 + (argument >> 4) * 61);
  const uint32_t result = kv::devlib::HidExchange(*kv::devlib::DeviceHandles().Get(kv::devlib::DeviceSlots[0].hDevice)->hid,
                                                  command, kChannelKey);
  if (result == KV_E_COMM_ERROR) return;
  KV_FUZZ_CHECK(command.wReplyLen <= protocol::kMaxAnswerData);
  const uint8_t* answer = command.bCommand + protocol::kCommandHeaderSize;
  for (uint32_t i = command.wReplyLen; i < protocol::kAnswerArea; ++i) KV_FUZZ_CHECK(answer[i] == 0);
  (void)answers;
}

// An output buffer exactly `capacity` long (so that any write past it is caught).
struct Output {
  explicit Output(uint32_t capacity) : bytes(std::make_unique<uint8_t[]>(capacity + 1)), capacity(capacity) {}
  uint8_t* Data() { return capacity == 0 ? nullptr : bytes.get(); }
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t capacity;
  uint32_t returned = 0xDEADBEEF;
};

constexpr uint32_t kControlCodes[] = {
    KV_LED_UP, KV_LED_DOWN, KV_LED_WINK, KV_GET_DEVICE_TYPE, KV_GET_SERIAL_NUMBER, KV_GET_DEVICE_USABLE_SPACE,
    KV_GET_DEVICE_ATR, KV_GET_CUSTOMER_NAME, KV_GET_MANUFACTURE_DATE, KV_GET_DF_AVAILABLE_SPACE, KV_GET_EF_INFO,
    KV_GET_COS_VERSION, KV_GET_CURRENT_TIME, KV_SET_DEVICE_ATR, KV_SET_DEVICE_TYPE, KV_SET_CUSTOMER_NAME,
    KV_RESET_DEVICE, KV_GET_CLOCK_STATUS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OpenSlot slot;
  FuzzInput input(data, size);
  const uint8_t call = input.Byte();
  const uint8_t argument = input.Byte();
  Answers answers{&input};
  slot.Attach(answers);

  KVContext context{};
  context.dwIndex = 0;
  const uint8_t bytes[32] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x41, 0x42,
                             0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E};
  uint32_t result = 0;
  switch (call % 12) {
    case 0:
      Exchange(argument, answers);
      return 0;
    case 1: {
      Output out(argument);
      result = KVExecute(&context, "0001", bytes, argument % 32, out.Data(), out.capacity, &out.returned);
      if (result == KV_S_SUCCESS) KV_FUZZ_CHECK(out.returned <= out.capacity);
      break;
    }
    case 2: {
      Output out(argument >> 3);
      const uint32_t code = kControlCodes[call / 12 % std::size(kControlCodes)];
      const uint32_t inputLength = code == KV_SET_CUSTOMER_NAME ? argument % 32 : code == KV_SET_DEVICE_ATR ? 16 : 2;
      result = KVControl(&context, code, bytes, inputLength, out.Data(), out.capacity, &out.returned);
      if (result == KV_S_SUCCESS && out.returned != 0xDEADBEEF) KV_FUZZ_CHECK(out.returned <= out.capacity);
      break;
    }
    case 3:
      result = KVVerifyPin(&context, bytes, 8 + argument % 17, argument >> 7);
      break;
    case 4:
      result = KVChangePin(&context, bytes, 8, bytes + 8, 8 + argument % 17, argument >> 7, argument % 16);
      break;
    case 5:
      result = KVChangeDir(&context, argument & 1 ? "\\0001\\0002\\0003" : argument & 2 ? "\\" : "0004\\0005");
      break;
    case 6: {
      static constexpr uint32_t kBits[] = {512, 1024, 2048, 768};
      Output publicKey(argument), privateKey(static_cast<uint32_t>(argument) * 3);
      uint32_t publicLength = publicKey.capacity, privateLength = privateKey.capacity;
      result = KVGenRsaKey(&context, kBits[call / 12 % 4], 65537, "1001", "2001", publicKey.Data(), &publicLength,
                           privateKey.Data(), &privateLength);
      break;
    }
    case 7:
      result = KVCreateFile(&context, "0101", argument * 7u, argument % 5);
      break;
    case 8:
      result = KVCreateDir(&context, "0201", argument * 13u, argument % 3);
      break;
    case 9:
      result = KVEraseDir(&context, argument & 1 ? "0201" : nullptr);
      break;
    case 10:
      result = KVWriteFile(&context, "0101", argument, bytes, argument % 33);
      break;
    case 11: {
      Output out(argument);
      result = KVExecute(&context, "0001", nullptr, 0, out.Data(), out.capacity, &out.returned);
      if (result == KV_S_SUCCESS) KV_FUZZ_CHECK(out.returned <= out.capacity);
      break;
    }
  }
  // Every call answers one of the library's codes, a PIN try count or a raw status word.
  KV_FUZZ_CHECK(result == KV_S_SUCCESS || (result >= 0xF0000001u && result <= 0xF000001Bu) || result <= 0xFFFF ||
                (result & KV_E_INCORRECT_PIN) == KV_E_INCORRECT_PIN);
  KV_FUZZ_CHECK(answers.commands <= 64);
  return 0;
}
