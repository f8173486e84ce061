// One card command exchange: the command cut into 65-byte output reports (enciphered
// under the channel key unless INS is 0x47), the answer reassembled from input reports,
// and its status word mapped to a result code; and the entry that runs it under the
// token's lock on a handle whose channel key is usable.
#pragma once

#include <cstdint>

#include "internal/card_command.h"
#include "internal/device_slots.h"
#include "platform/hid.h"

namespace kv::devlib {

// Flushes the device's input, sends, receives. Every wait is limited by HidWaitLimit(),
// counted from the last report that belonged to the answer.
//   flush failure: KV_E_ERROR_UNKNOWN, nothing sent;
//   write or read failure, no complete answer within the limit, or a report at an offset
//   of 1024 or more once the answer has begun: KV_E_COMM_ERROR (wReplyLen not set);
//   else MapStatusWord of the answer's last two bytes, with wReplyLen = answer bytes - 2
//   and every byte of the answer area from wReplyLen on (the status word included) zero.
// Input reports that do not decode under `channelKey` to consistent chunks of one answer
// (total 2 to 1024, offsets in order, each chunk as long as the framing gives) are answers
// for someone else and are skipped; so is a report at an impossible offset before the
// answer has begun, which another channel's report can be.
uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey);

// Runs `exchange` on the slot's open device while holding the slot's mutex (waiting
// without a limit). A slot without a device gives KV_E_ERROR_UNKNOWN (its flush cannot
// succeed); a mutex that cannot be taken, KV_E_COMM_ERROR (and the reason on standard
// error, once per open).
template <class Exchange>
uint32_t UnderDeviceLock(DeviceSlot& slot, Exchange&& exchange) {
  auto device = DeviceHandles().Get(slot.hDevice);
  if (!device) return KV_E_ERROR_UNKNOWN;
  auto mutex = MutexHandles().Get(slot.hMutex);
  if (!mutex) return KV_E_COMM_ERROR;
  auto guard = mutex->Acquire(*device->hid);
  if (!guard) return KV_E_COMM_ERROR;
  return exchange(*device);
}

// The entry of every card command: HidExchange with the slot's device and channel key,
// under the slot's mutex (UnderDeviceLock). On a handle without a usable key (see
// OpenDevice) a command other than the key request is preceded by the key request
// (AgreeChannelKey, channel_key.h), whose failure ends the call with its code before the
// command goes out. A KV_E_COMM_ERROR leaves the handle without a usable key.
uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command);

}  // namespace kv::devlib
