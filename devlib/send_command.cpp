// Building card commands and sending them on an open slot.
#include "internal/send_command.h"

#include <cstring>

#include "internal/device_slots.h"
#include "internal/hid_exchange.h"

namespace kv::devlib {

// Returns KV_S_SUCCESS when the context names an open slot, otherwise the error OpenSlotOf stored;
// the slot it finds is discarded.
uint32_t CheckContext(const KVContext* context) {
  uint32_t error = KV_S_SUCCESS;
  OpenSlotOf(context, &error);
  return error;
}

// Finds the context's open slot and returns its error when there is none, so nothing is sent;
// otherwise the result is whatever LockedExchange returns for this command, which is passed by
// reference.
uint32_t SendCardCommand(KVContext* context, CardCommand& command) {
  uint32_t error = KV_S_SUCCESS;
  DeviceSlot* slot = OpenSlotOf(context, &error);
  if (slot == nullptr) return error;
  return LockedExchange(*slot, command);
}

// Byte 0 stays zero from the value-initialisation, bytes 1 to 5 take the header fields, and
// wSendLen starts after the header so that the Append functions add data behind it.
CardCommand HeaderCommand(uint8_t ins, uint8_t p1, uint8_t p2, uint8_t l1, uint8_t l2) {
  CardCommand command{};
  command.bCommand[1] = ins;
  command.bCommand[2] = p1;
  command.bCommand[3] = p2;
  command.bCommand[4] = l1;
  command.bCommand[5] = l2;
  command.wSendLen = kCommandHeaderSize;
  return command;
}

// Writes at wSendLen and then advances it, so the caller must keep the total within bCommand.
void AppendByte(CardCommand& command, uint8_t value) { command.bCommand[command.wSendLen++] = value; }

// Appends the low byte first and uses only the lowest 16 bits of value; 0x1234 appends 34 12.
void AppendLe16(CardCommand& command, uint32_t value) {
  AppendByte(command, static_cast<uint8_t>(value));
  AppendByte(command, static_cast<uint8_t>(value >> 8));
}

// The early return for zero length keeps a null data pointer away from memcpy; the new length is
// narrowed to uint16_t.
void AppendBytes(CardCommand& command, const uint8_t* data, uint32_t length) {
  if (length == 0) return;
  std::memcpy(command.bCommand + command.wSendLen, data, length);
  command.wSendLen = static_cast<uint16_t>(command.wSendLen + length);
}

}  // namespace kv::devlib
