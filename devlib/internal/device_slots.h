// The process's table of 128 device slots and the handles its slots hold.
#pragma once

#include <cstdint>
#include <memory>

#include "internal/device_mutex.h"
#include "internal/handle_table.h"
#include "kv520_32.h"
#include "platform/hid.h"

namespace kv::devlib {

inline constexpr uint32_t kSlotCount = 128;
inline constexpr uint32_t kMaxPathLength = 288;

struct DeviceSlot {
  uint8_t bOpened;          // 1 while open
  KVHANDLE hDevice;         // the open device; 0 when none
  KVHANDLE hMutex;          // the token's named mutex; 0 when none
  char szPath[kMaxPathLength + 1];  // device path found by KVEnum
  uint8_t bChannelKey[8];   // DES channel key agreed by the key exchange
  uint8_t bReserved;        // set to 0 by KVEnum
};

// An open device: its HID handle and whether the slot's channel key is usable on it. Both
// live from KVOpen to KVClose; the flag is read and written only under the slot's mutex.
struct OpenDevice {
  explicit OpenDevice(std::unique_ptr<platform::HidDevice> device) : hid(std::move(device)) {}
  std::unique_ptr<platform::HidDevice> hid;
  // Set when a key request on this handle succeeded (AgreeChannelKey); cleared as the next
  // key request goes out and when an exchange on the handle ends without its whole answer
  // (KV_E_COMM_ERROR). That answer may still come, enciphered under the key the token
  // holds for this handle; once the handle has agreed a new key, nothing enciphered under
  // the old one can pass for an answer of its. A new handle has no usable key.
  bool keyAgreed = false;
};

// Zero at load; KVEnum fills paths, KVOpen and KVClose open and close slots.
extern DeviceSlot DeviceSlots[kSlotCount];
// Tokens found by the most recent KVEnum.
extern uint32_t DeviceCount;

// The objects behind hDevice and hMutex.
HandleTable<OpenDevice>& DeviceHandles();
HandleTable<DeviceMutex>& MutexHandles();

// The slot named by the low byte of `context->dwIndex`, when below 128; else null.
DeviceSlot* SlotOf(const KVContext* context);

// The check every device function makes first: the slot when the context names an open
// slot; else null and `*error` = KV_E_INVALID_CONTEXT.
DeviceSlot* OpenSlotOf(const KVContext* context, uint32_t* error);

// Closes the slot's device and mutex handles and sets both to 0.
void ReleaseSlotHandles(DeviceSlot& slot);

}  // namespace kv::devlib
