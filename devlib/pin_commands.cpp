// KVVerifyPin (20) and KVChangePin (24): presenting and replacing the current directory's
// user PIN (8 bytes) or developer PIN (24 bytes).
#include "internal/pin_commands.h"

#include "internal/send_command.h"

using namespace kv::devlib;

namespace {

constexpr uint8_t kVerifyIns = 0x20;
constexpr uint8_t kChangeIns = 0x24;
constexpr uint8_t kChangeUserP1 = 3;
constexpr uint8_t kChangeDevP1 = 1;

}  // namespace

namespace kv::devlib {

uint32_t PinLength(uint32_t pinType) {
  if (pinType == KV_USER_PIN) return kUserPinLength;
  if (pinType == KV_DEV_PIN) return kDevPinLength;
  return 0;
}

}  // namespace kv::devlib

extern "C" uint32_t KVVerifyPin(KVContext* context, const uint8_t* pin, uint32_t pinLength, uint32_t pinType) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  const uint32_t length = PinLength(pinType);
  if (length == 0 || pinLength != length || pin == nullptr) return KV_E_INVALID_PARAMETER;
  // P1 is the PIN type; L1 L2 the PIN length, low byte first.
  CardCommand command = HeaderCommand(kVerifyIns, static_cast<uint8_t>(pinType), 0, static_cast<uint8_t>(length), 0);
  AppendBytes(command, pin, length);
  return SendCardCommand(context, command);
}

extern "C" uint32_t KVChangePin(KVContext* context, const uint8_t* oldPin, uint32_t oldLength, const uint8_t* newPin,
                                uint32_t newLength, uint32_t pinType, uint32_t tryCount) {
  if (uint32_t error = CheckContext(context); error != KV_S_SUCCESS) return error;
  const uint32_t length = PinLength(pinType);
  if (length == 0 || oldLength != length || newLength != length || oldPin == nullptr || newPin == nullptr)
    return KV_E_INVALID_PARAMETER;
  // Each PIN follows its length byte; the try count's low byte comes last, where 0 (which
  // would leave no try at all) is sent as 0xFF.
  const uint32_t dataLength = 2 * length + 3;
  CardCommand command = HeaderCommand(kChangeIns, pinType == KV_USER_PIN ? kChangeUserP1 : kChangeDevP1, 0,
                                      static_cast<uint8_t>(dataLength), 0);
  AppendByte(command, static_cast<uint8_t>(length));
  AppendBytes(command, oldPin, length);
  AppendByte(command, static_cast<uint8_t>(length));
  AppendBytes(command, newPin, length);
  const uint8_t tries = static_cast<uint8_t>(tryCount);
  AppendByte(command, tries == 0 ? 0xFF : tries);
  return SendCardCommand(context, command);
}
