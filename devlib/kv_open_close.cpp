// KVOpen and KVClose: a slot's device, mutex, channel key and the token's information.
#include <cstring>

#include "internal/channel_key.h"
#include "internal/device_info.h"
#include "internal/device_mutex.h"
#include "internal/device_slots.h"

using namespace kv::devlib;

extern "C" uint32_t KVOpen(KVContext* context) {
  DeviceSlot* slot = SlotOf(context);
  if (slot == nullptr) return KV_E_INVALID_CONTEXT;
  if (slot->bOpened) return KV_E_ALREADY_OPENED;

  if (context->hLock == 0) {
    auto opened = kv::platform::HidOpen(slot->szPath);
    // A device that is there but slow to answer its opening (a stopped or overloaded
    // kvtokend) is no pulled token: its transfer timed out.
    if (!opened.device)
      return opened.error == kv::platform::HidOpenError::TimedOut ? KV_E_COMM_ERROR : KV_E_KEY_REMOVED;
    ReleaseSlotHandles(*slot);
    slot->hDevice = DeviceHandles().Insert(std::make_shared<OpenDevice>(std::move(opened.device)));
    slot->hMutex = CreateDeviceMutex(slot->szPath);
    context->hLock = slot->hDevice;
  }
  slot->bOpened = 1;

  if (uint32_t result = ExchangeChannelKey(context); result != KV_S_SUCCESS) return result;

  DeviceInfo info{};
  if (uint32_t result = CmdGetDeviceInfo(context, &info); result != KV_S_SUCCESS) return result;
  std::memcpy(context->bAtr, info.bAtr, sizeof context->bAtr);
  context->dwVersion = static_cast<uint32_t>(info.bMajorVersion) << 8 | info.bMinorVersion;
  std::memcpy(context->bID, info.bSerial, sizeof context->bID);
  context->dwAtrLen = sizeof context->bAtr;
  std::memset(context->dwReserved, 0, sizeof context->dwReserved);

  uint32_t customer = 0;
  if (CmdGetCustomer(context, &customer) != KV_S_SUCCESS) customer = 0;
  context->dwCustomer = customer;
  return KV_S_SUCCESS;
}

extern "C" uint32_t KVClose(KVContext* context) {
  uint32_t error = KV_S_SUCCESS;
  DeviceSlot* slot = OpenSlotOf(context, &error);
  if (slot == nullptr) return error;
  slot->bOpened = 0;
  ReleaseSlotHandles(*slot);
  context->hLock = 0;
  return KV_S_SUCCESS;
}
