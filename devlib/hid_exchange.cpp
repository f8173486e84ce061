// HID report framing of card commands and answers.
#include "internal/hid_exchange.h"

#include <algorithm>
#include <cstring>

#include "internal/status_words.h"
#include "protocol/report_cipher.h"
#include "protocol/report_framing.h"

namespace kv::devlib {
namespace {

using platform::HidIo;
using platform::HidReport;
using protocol::GetBe16;
using protocol::PutBe16;

// Payload offsets within a report (byte 0 is the report ID).
constexpr size_t kTotal = protocol::kReportTotal, kOffset = protocol::kReportOffset,
                 kZero = protocol::kReportZero, kLength = protocol::kReportLength, kData = protocol::kReportData;

}  // namespace

uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey) {
  if (command.wSendLen > kCommandBytes) return KV_E_INVALID_PARAMETER;
  const auto limit = platform::HidWaitLimit();
  const bool plain = command.bCommand[1] == kKeyRequestIns;

  // The plain report keeps its bytes between chunks: after a short chunk the rest of the
  // payload still holds the previous chunk's data.
  HidReport out{};
  PutBe16(&out[kTotal], command.wSendLen);

  if (!device.FlushQueue()) return KV_E_ERROR_UNKNOWN;

  for (uint32_t offset = 0; offset < command.wSendLen; offset += kChunkSize) {
    const uint32_t n = std::min<uint32_t>(kChunkSize, command.wSendLen - offset);
    PutBe16(&out[kOffset], offset);
    out[kZero] = 0;
    out[kLength] = static_cast<uint8_t>(n);
    std::memcpy(&out[kData], command.bCommand + offset, n);
    HidReport wire = out;
    if (!plain) protocol::HostEncipherCommand(&out[1], &wire[1], channelKey);
    wire[0] = 0;
    if (device.WriteReport(wire, limit) != HidIo::Ok) return KV_E_COMM_ERROR;
  }

  uint32_t received = 0;
  uint32_t total = 0;
  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  do {
    HidReport in{};
    if (device.ReadReport(in, limit) != HidIo::Ok) return KV_E_COMM_ERROR;
    if (!plain) protocol::HostDecipherAnswer(&in[1], &in[1], channelKey);
    total = GetBe16(&in[kTotal]);
    const uint32_t offset = GetBe16(&in[kOffset]);
    const uint32_t n = in[kLength];
    if (offset >= kAnswerArea) return KV_E_COMM_ERROR;
    // A token that keeps to the framing never sends these; they would write or read
    // outside the answer area or never end.
    if (n == 0 || n > kChunkSize || offset + n > kAnswerArea) return KV_E_COMM_ERROR;
    if (total < 2 || total > kAnswerArea) return KV_E_COMM_ERROR;
    std::memcpy(answer + offset, &in[kData], n);
    received += n;
    if (received > kAnswerArea) return KV_E_COMM_ERROR;
  } while (received < total);

  command.wReplyLen = static_cast<uint16_t>(received - 2);
  const uint32_t result = MapStatusWord(answer[received - 2], answer[received - 1]);
  // Fields past the answer read as zero: neither the status word nor bytes left over from
  // the command are ever taken for data a token did not send.
  std::memset(answer + command.wReplyLen, 0, kAnswerArea - command.wReplyLen);
  return result;
}

uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command) {
  auto device = DeviceHandles().Get(slot.hDevice);
  if (!device) return KV_E_ERROR_UNKNOWN;
  auto mutex = MutexHandles().Get(slot.hMutex);
  if (!mutex) return KV_E_COMM_ERROR;
  auto guard = mutex->Acquire();
  if (!guard) return KV_E_COMM_ERROR;
  return HidExchange(*device, command, slot.bChannelKey);
}

}  // namespace kv::devlib
