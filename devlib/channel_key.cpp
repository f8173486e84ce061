// The key request: KVOpen's key exchange, and the one a handle without a usable key makes
// before its next command.
#include <cstring>

#include "internal/channel_key.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"

namespace kv::devlib {

uint32_t AgreeChannelKey(OpenDevice& device, uint8_t* channelKey) {
  // The token drops the handle's old key as it takes the request.
  device.keyAgreed = false;
  CardCommand command{};
  const uint8_t request[kCommandHeaderSize] = {0x00, kKeyRequestIns, 'G', 'K', 0x00, 0x00};
  std::memcpy(command.bCommand, request, sizeof request);
  command.wSendLen = kCommandHeaderSize;
  if (uint32_t result = HidExchange(*device.hid, command, channelKey); result != KV_S_SUCCESS) return result;

  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  uint32_t length = 0;
  if (!RsaPublicBlock(answer, &length, answer, command.wReplyLen, kRsaPublicKey)) {
    // Not a value the token's private key can have produced: keep no key at all.
    std::memset(channelKey, 0, 8);
    return KV_E_COMM_ERROR;
  }
  std::memcpy(channelKey, answer, 8);
  device.keyAgreed = true;
  return KV_S_SUCCESS;
}

uint32_t ExchangeChannelKey(KVContext* context) {
  DeviceSlot* slot = SlotOf(context);
  if (slot == nullptr) return KV_E_INVALID_CONTEXT;
  return UnderDeviceLock(*slot, [slot](OpenDevice& device) { return AgreeChannelKey(device, slot->bChannelKey); });
}

}  // namespace kv::devlib
