// The device-information and customer-number commands.
#include <cstring>

#include "internal/device_info.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"

namespace kv::devlib {
namespace {

// Sends the six header bytes 00 INS 00 00 00 00 on the context's open slot.
uint32_t SendHeaderOnly(KVContext* context, uint8_t ins, CardCommand& command) {
  // OpenSlotOf fills the error code when the context names no open slot.
  uint32_t error = KV_S_SUCCESS;
  DeviceSlot* slot = OpenSlotOf(context, &error);
  if (slot == nullptr) return error;
  // The command is reset here, so callers may pass an uninitialized CardCommand; only INS and the
  // six-byte length are set.
  command = CardCommand{};
  command.bCommand[1] = ins;
  command.wSendLen = kCommandHeaderSize;
  return LockedExchange(*slot, command);
}

}  // namespace

uint32_t CmdGetDeviceInfo(KVContext* context, DeviceInfo* info) {
  CardCommand command;
  const uint32_t result = SendHeaderOnly(context, 0xCA, command);
  // On success the raw answer bytes are copied into DeviceInfo, sizeof(DeviceInfo) of them.
  if (result == KV_S_SUCCESS) std::memcpy(info, command.bCommand + kCommandHeaderSize, sizeof *info);
  return result;
}

uint32_t CmdGetCustomer(KVContext* context, uint32_t* customer) {
  CardCommand command;
  const uint32_t result = SendHeaderOnly(context, 0xCC, command);
  // The customer number is read as four answer bytes, low byte first.
  if (result == KV_S_SUCCESS) {
    const uint8_t* a = command.bCommand + kCommandHeaderSize;
    *customer = a[0] | a[1] << 8 | a[2] << 16 | static_cast<uint32_t>(a[3]) << 24;
  }
  return result;
}

int CheckHidCaps(platform::HidDevice& device) {
  const auto caps = device.GetCaps();
  if (!caps) return -1;
  // Returns 0 only when the caps report a feature-report length of 73 or 65; it returns -1
  // otherwise, and also when the caps cannot be read.
  return caps->featureReportLength == 73 || caps->featureReportLength == 65 ? 0 : -1;
}

}  // namespace kv::devlib
