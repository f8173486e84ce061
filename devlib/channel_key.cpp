// The channel-key exchange that KVOpen runs on a freshly opened slot.
#include <cstring>

#include "internal/channel_key.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"

namespace kv::devlib {

uint32_t ExchangeChannelKey(KVContext* context) {
  DeviceSlot* slot = SlotOf(context);
  if (slot == nullptr) return KV_E_INVALID_CONTEXT;

  CardCommand command{};
  const uint8_t request[kCommandHeaderSize] = {0x00, kKeyRequestIns, 'G', 'K', 0x00, 0x00};
  std::memcpy(command.bCommand, request, sizeof request);
  command.wSendLen = kCommandHeaderSize;
  if (uint32_t result = LockedExchange(*slot, command); result != KV_S_SUCCESS) return result;

  uint8_t* answer = command.bCommand + kCommandHeaderSize;
  uint32_t length = 0;
  if (!RsaPublicBlock(answer, &length, answer, command.wReplyLen, kRsaPublicKey)) {
    // Not a value the token's private key can have produced: keep no key at all.
    std::memset(slot->bChannelKey, 0, sizeof slot->bChannelKey);
    return KV_E_COMM_ERROR;
  }
  std::memcpy(slot->bChannelKey, answer, sizeof slot->bChannelKey);
  return KV_S_SUCCESS;
}

}  // namespace kv::devlib
