// One card command exchange: the command cut into 65-byte output reports (enciphered
// under the channel key unless INS is 0x47), the answer reassembled from input reports,
// and its status word mapped to a result code.
#pragma once

#include <cstdint>

#include "internal/card_command.h"
#include "internal/device_slots.h"
#include "platform/hid.h"

namespace kv::devlib {

// Flushes the device's input, sends, receives. Every wait is limited by HidWaitLimit().
//   flush failure: KV_E_ERROR_UNKNOWN, nothing sent;
//   write or read failure or time-out, a reply offset of 1024 or more, a chunk longer than
//   58 bytes or empty, a chunk past the 1024-byte answer area, an announced total below 2
//   or above 1024: KV_E_COMM_ERROR (wReplyLen not set);
//   else MapStatusWord of the answer's last two bytes, with wReplyLen = answer bytes - 2
//   and every byte of the answer area from wReplyLen on (the status word included) zero.
uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey);

// The entry of every card command: holds the slot's named mutex (waiting without a limit)
// around HidExchange with the slot's device and channel key. A slot without a device
// gives KV_E_ERROR_UNKNOWN (its flush cannot succeed); a mutex that cannot be taken,
// KV_E_COMM_ERROR.
uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command);

}  // namespace kv::devlib
