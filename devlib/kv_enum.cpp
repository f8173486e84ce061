// KVEnum: the scan of HID interfaces that fills the device slots with tokens.
#include <cstring>

#include "internal/device_info.h"
#include "internal/device_slots.h"

namespace kv::devlib {
namespace {

bool IsToken(platform::HidDevice& device) {
  const auto attributes = device.GetAttributes();
  return attributes && attributes->vendorId == KV520_VENDOR_ID &&
         attributes->productId == KV520_PRODUCT_ID && CheckHidCaps(device) == 0;
}

}  // namespace
}  // namespace kv::devlib

using namespace kv::devlib;

extern "C" uint32_t KVEnum(KVContext* contexts, uint32_t* count) {
  if (count == nullptr) return KV_E_INVALID_PARAMETER;

  const auto interfaces = kv::platform::HidEnumerate();
  if (!interfaces) {
    DeviceCount = 0;
    *count = 0;
    return KV_E_NO_LIST;
  }

  // Interfaces that cannot be opened are skipped. A scan that finds no token reports
  // success with a count of 0: HID devices of others that this user may not open (on
  // Linux, most hidraw nodes) are no reason to fail.
  uint32_t found = 0;
  for (size_t index = 0; index < interfaces->size() && index < kSlotCount; ++index) {
    const std::string& path = (*interfaces)[index];
    auto opened = kv::platform::HidOpen(path);
    if (!opened.device) continue;
    if (!IsToken(*opened.device)) continue;
    // A path that does not fit the slot is skipped rather than cut into another name.
    if (path.size() > kMaxPathLength) continue;

    DeviceSlot& slot = DeviceSlots[found++];
    ReleaseSlotHandles(slot);  // a handle the slot still held is released, not leaked
    slot.bReserved = 0;
    std::memset(slot.szPath, 0, sizeof slot.szPath);
    std::memcpy(slot.szPath, path.data(), path.size());
    slot.bOpened = 0;
  }
  DeviceCount = found;

  if (found == 0) {
    *count = 0;
    return KV_S_SUCCESS;
  }
  if (contexts != nullptr && *count >= found) {
    for (uint32_t i = 0; i < found; ++i) {
      contexts[i] = KVContext{};
      contexts[i].dwIndex = i;
    }
    *count = found;
    return KV_S_SUCCESS;
  }
  *count = found;
  return KV_E_INSUFFICIENT_BUFFER;
}
