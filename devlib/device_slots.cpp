// The process-wide device slot table and handle tables: the library's only shared state.
#include "internal/device_slots.h"

namespace kv::devlib {

// The table is indexed by the context's dwIndex through SlotOf.
DeviceSlot DeviceSlots[kSlotCount];
uint32_t DeviceCount;

HandleTable<OpenDevice>& DeviceHandles() {
  static HandleTable<OpenDevice> table;
  return table;
}

HandleTable<DeviceMutex>& MutexHandles() {
  static HandleTable<DeviceMutex> table;
  return table;
}

DeviceSlot* SlotOf(const KVContext* context) {
  if (context == nullptr) return nullptr;
  // Only the low 8 bits of dwIndex choose the slot, so 0x105 selects slot 5; an index past the
  // table gives null.
  const uint32_t index = context->dwIndex & 0xFF;
  return index < kSlotCount ? &DeviceSlots[index] : nullptr;
}

// A slot that exists but is not opened also fails. The error is written only on failure.
DeviceSlot* OpenSlotOf(const KVContext* context, uint32_t* error) {
  DeviceSlot* slot = SlotOf(context);
  if (slot == nullptr || !slot->bOpened) {
    *error = KV_E_INVALID_CONTEXT;
    return nullptr;
  }
  return slot;
}

// Only non-zero handles are closed, and both are then zeroed, so a second call closes nothing.
void ReleaseSlotHandles(DeviceSlot& slot) {
  if (slot.hDevice != 0) DeviceHandles().Close(slot.hDevice);
  if (slot.hMutex != 0) MutexHandles().Close(slot.hMutex);
  slot.hDevice = 0;
  slot.hMutex = 0;
}

}  // namespace kv::devlib
