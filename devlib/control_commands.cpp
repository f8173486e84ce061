// The card commands of KVControl: LED, ATR, reset, directory and file information,
// clock, customer number and device type.
#include "internal/control_commands.h"

#include <cstring>

#include "internal/send_command.h"

namespace kv::devlib {
namespace {

// Instruction bytes of each command, handed to HeaderCommand as the command's INS.
constexpr uint8_t kLedIns = 0x50;
constexpr uint8_t kSetAtrIns = 0x25;
constexpr uint8_t kResetIns = 0xE3;
constexpr uint8_t kDirectoryInfoIns = 0xCD;
constexpr uint8_t kFileInfoIns = 0xCE;
constexpr uint8_t kClockIns = 0xC5;
constexpr uint8_t kSetCustomerIns = 0xCB;
constexpr uint8_t kSetDeviceTypeIns = 0xE7;

// CmdSetAtr sends the ATR length as one byte, so 16 fits easily; a seed of up to 256 bytes needs
// two length bytes, which is why CmdSetCustomer splits n.
constexpr uint32_t kMaxAtr = 16;
constexpr uint32_t kMaxSeed = 256;

// Reads four bytes low byte first: 78 56 34 12 gives 0x12345678. p[3] is cast before the shift
// because a promoted int shifted by 24 would spill a byte of 0x80 or more into the sign bit.
uint32_t GetLe32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// p1 and p2 go on unchanged as the header's two parameter bytes.
uint32_t CmdLed(KVContext* context, uint8_t p1, uint8_t p2) {
  CardCommand command = HeaderCommand(kLedIns, p1, p2);
  return SendCardCommand(context, command);
}

uint32_t CmdSetAtr(KVContext* context, const uint8_t* atr, uint32_t n) {
  // The context is checked before the parameters, so a bad context is reported even when the ATR
  // arguments are also wrong.
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  // Lengths 1 to 16 only, with a non-null pointer; the length goes as a single byte with zero
  // above it.
  if (n == 0 || n > kMaxAtr || atr == nullptr) return KV_E_INVALID_PARAMETER;
  CardCommand command = HeaderCommand(kSetAtrIns, 0, 0, static_cast<uint8_t>(n), 0);
  AppendBytes(command, atr, n);
  return SendCardCommand(context, command);
}

uint32_t CmdReset(KVContext* context) {
  CardCommand command = HeaderCommand(kResetIns);
  return SendCardCommand(context, command);
}

uint32_t CmdGetDirectoryInfo(KVContext* context, std::array<uint32_t, 3>* values) {
  CardCommand command = HeaderCommand(kDirectoryInfoIns);
  const uint32_t result = SendCardCommand(context, command);
  // The three values are three little-endian words at answer offsets 0, 4 and 8. On failure the
  // array is left untouched.
  if (result == KV_S_SUCCESS)
    for (size_t i = 0; i < values->size(); ++i) (*values)[i] = GetLe32(AnswerData(command) + 4 * i);
  return result;
}

uint32_t CmdGetFileInfo(KVContext* context, uint16_t fileId, uint16_t* size, uint8_t* type) {
  // The file ID travels low byte first in the two parameter bytes: 0x3F01 gives 01 then 3F.
  CardCommand command = HeaderCommand(kFileInfoIns, static_cast<uint8_t>(fileId), static_cast<uint8_t>(fileId >> 8));
  const uint32_t result = SendCardCommand(context, command);
  // The answer holds the size as a little-endian 16-bit value in bytes 0 and 1, and the type in
  // byte 2.
  if (result == KV_S_SUCCESS) {
    const uint8_t* answer = AnswerData(command);
    *size = static_cast<uint16_t>(answer[0] | answer[1] << 8);
    *type = answer[2];
  }
  return result;
}

uint32_t CmdGetClock(KVContext* context, std::array<uint8_t, 36>* clock) {
  CardCommand command = HeaderCommand(kClockIns);
  const uint32_t result = SendCardCommand(context, command);
  // On success, exactly 36 answer bytes are copied into the clock array.
  if (result == KV_S_SUCCESS) std::memcpy(clock->data(), AnswerData(command), clock->size());
  return result;
}

uint32_t CmdSetCustomer(KVContext* context, const uint8_t* seed, uint32_t n) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  if (n == 0 || n > kMaxSeed || seed == nullptr) return KV_E_INVALID_PARAMETER;
  // This command gives its length big-endian.
  CardCommand command = HeaderCommand(kSetCustomerIns, 0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n));
  // The seed bytes follow the header; for n = 256 the length bytes are 01 00.
  AppendBytes(command, seed, n);
  return SendCardCommand(context, command);
}

uint32_t CmdSetDeviceType(KVContext* context, uint8_t type) {
  // The type is sent as the first parameter byte, and the rest of the header is left at its
  // defaults.
  CardCommand command = HeaderCommand(kSetDeviceTypeIns, type);
  return SendCardCommand(context, command);
}

}  // namespace kv::devlib
