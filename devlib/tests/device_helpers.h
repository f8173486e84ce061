// Helpers of the device tests: card commands sent through the slot's locked exchange.
#pragma once

#include <cstring>
#include <vector>

#include "internal/card_command.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"

namespace kv::devlib::testing {

// A command with header 00 INS P1 P2 00 00 and `data`.
inline CardCommand MakeCommand(uint8_t ins, const std::vector<uint8_t>& data = {}, uint8_t p1 = 0,
                               uint8_t p2 = 0) {
  CardCommand c{};
  c.bCommand[1] = ins;
  c.bCommand[2] = p1;
  c.bCommand[3] = p2;
  if (!data.empty()) std::memcpy(c.bCommand + kCommandHeaderSize, data.data(), data.size());
  c.wSendLen = static_cast<uint16_t>(kCommandHeaderSize + data.size());
  return c;
}

// Sends `command` on the context's slot (which must be open).
inline uint32_t Send(const KVContext& context, CardCommand& command) {
  uint32_t error = 0;
  DeviceSlot* slot = OpenSlotOf(&context, &error);
  return slot ? LockedExchange(*slot, command) : error;
}

// The diagnostic echo: the answer bytes, or nothing on failure.
inline uint32_t Echo(const KVContext& context, const std::vector<uint8_t>& data, std::vector<uint8_t>& answer,
                     uint16_t delayMs = 0) {
  CardCommand c = MakeCommand(0xD0, data, static_cast<uint8_t>(delayMs), static_cast<uint8_t>(delayMs >> 8));
  const uint32_t result = Send(context, c);
  if (result == KV_S_SUCCESS) answer.assign(c.bCommand + kCommandHeaderSize, c.bCommand + kCommandHeaderSize + c.wReplyLen);
  return result;
}

// Enumerates and opens the first token into `context`; the first failing call's code.
inline uint32_t OpenFirstToken(KVContext& context) {
  uint32_t count = 1;
  const uint32_t found = KVEnum(&context, &count);
  return found != KV_S_SUCCESS ? found : KVOpen(&context);
}

// The size of the data files that device tests make for file-information checks: 0x100
// plus the ID's low byte, so that files of different IDs answer differently.
inline uint16_t FileInfoSize(uint16_t id) { return static_cast<uint16_t>(0x100 + (id & 0xFF)); }

}  // namespace kv::devlib::testing
