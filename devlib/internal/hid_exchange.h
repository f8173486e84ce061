// One card command exchange: the command cut into 65-byte output reports (enciphered
// under the channel key unless INS is 0x47), the answer reassembled from input reports,
// and its status word mapped to a result code.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "internal/card_command.h"
#include "internal/device_slots.h"
#include "internal/owed_answers.h"
#include "platform/hid.h"

namespace kv::devlib {

// What an exchange under the token's lock keeps beyond its own command (owed_answers.h):
// the answer its handle is still owed, in the process, and the token's record, in the lock
// file (read at the start, written in place once at the end when it changed).
struct ExchangeLedger {
  OwedAnswer* owed;
  std::function<size_t(std::span<uint8_t>)> readRecord;        // the bytes read
  std::function<void(std::span<const uint8_t>)> writeRecord;
};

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
// With `ledger`: a time-out after the command went out notes the answer as owed to the
// handle. Before the handle's next command goes out, that answer is drained from the
// handle's input (also its rest when part of it had come): while none of it comes within
// the limit the token may still be working on it, and the exchange fails with
// KV_E_COMM_ERROR without sending; when the input cannot be read, the device is gone:
// KV_E_ERROR_UNKNOWN. Once the record shows the note settled (an enciphered answer to a
// later command came in full), or an answer that had begun stops for a whole limit, or
// breaks, the owed answer is given up.
uint32_t HidExchange(platform::HidDevice& device, CardCommand& command, const uint8_t* channelKey,
                     const ExchangeLedger* ledger = nullptr);

// The entry of every card command: holds the slot's mutex (waiting without a limit) around
// HidExchange with the slot's device, its owed answer, the token's record and the slot's
// channel key. A slot without a device gives KV_E_ERROR_UNKNOWN (its flush cannot
// succeed); a mutex that cannot be taken, KV_E_COMM_ERROR (and the reason on standard
// error, once per open).
uint32_t LockedExchange(DeviceSlot& slot, CardCommand& command);

}  // namespace kv::devlib
