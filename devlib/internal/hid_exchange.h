// One card command exchange: the command cut into 65-byte output reports (enciphered
// under the channel key unless INS is 0x47), the answer reassembled from input reports,
// and its status word mapped to a result code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "internal/card_command.h"
#include "internal/device_slots.h"
#include "platform/hid.h"

namespace kv::devlib {

// The note the holders of one token's lock pass on to each other (the lock file's
// content): an exchange that timed out after sending its whole command leaves a mark that
// its answer is still owed; the next exchange on the same channel waits for that answer
// and drops it before it sends, and any exchange that receives its own answer clears the
// mark (the token answers in order).
struct ExchangeNotes {
  std::function<std::string()> read;
  std::function<void(std::string_view)> write;
};

// Flushes the device's input, sends, receives. Every wait is limited by HidWaitLimit(),
// counted from the last report that belonged to the answer.
//   flush failure: KV_E_ERROR_UNKNOWN, nothing sent;
//   write or read failure, or no complete answer within the limit: KV_E_COMM_ERROR
//   (wReplyLen not set);
//   else MapStatusWord of the answer's last two bytes, with wReplyLen = answer bytes - 2
//   and every byte of the answer area from wReplyLen on (the status word included) zero.
// Input reports that do not decode under `channelKey` to consistent chunks of one answer
// (total 2 to 1024, offsets in order, each chunk as long as the framing gives) are answers
// for someone else and are skipped. With `notes`, an answer owed on this channel is
// drained first, also its rest when the exchange that gave up on it had received part of
// it (KV_E_COMM_ERROR when its end does not come within the limit: the token is still
// busy), and a time-out after the command went out marks the answer as owed.
uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey,
                     const ExchangeNotes* notes = nullptr);

// The entry of every card command: holds the slot's named mutex (waiting without a limit)
// around HidExchange with the slot's device and channel key. A slot without a device
// gives KV_E_ERROR_UNKNOWN (its flush cannot succeed); a mutex that cannot be taken,
// KV_E_COMM_ERROR.
uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command);

}  // namespace kv::devlib
