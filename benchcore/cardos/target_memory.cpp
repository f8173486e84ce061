// Parameter slots and generic-pointer transfers between the host and 8051 memory.
#include "cardos/target_memory.h"

#include <cstring>

using KV520::VFS_E_INVALID_ADDRESS;
using KV520::VFS_OK;
using KV520::VfsResult;

namespace {

bool IsData(uint8_t type) { return type == TARGET_MEMORY_DATA; }
// PDATA shares XDATA's array.
bool IsXdata(uint8_t type) { return type == TARGET_MEMORY_XDATA || type == TARGET_MEMORY_PDATA; }

// The machine's array that a memory type names.
const uint8_t* SpaceOf(const SimMachine& machine, uint8_t type) {
  if (IsData(type)) return machine.DATA.data();
  if (IsXdata(type)) return machine.XDATA.data();
  // Any other type, CODE included, reads program memory.
  return machine.CODE.data();
}

}  // namespace

// The slot index wraps at 256, so the byte after slot 0xFF is slot 0.
uint8_t SlotByte(const SimMachine& machine, unsigned slot) { return machine.ParamSlots[slot & 0xFF]; }

uint16_t SlotWord(const SimMachine& machine, unsigned slot) {
  // Slots hold big-endian values: slots 0x12, 0x34 give 0x1234.
  return static_cast<uint16_t>(SlotByte(machine, slot) << 8 | SlotByte(machine, slot + 1));
}

uint32_t SlotLong(const SimMachine& machine, unsigned slot) {
  return uint32_t{SlotWord(machine, slot)} << 16 | SlotWord(machine, slot + 2);
}

TargetPointer SlotPointer(const SimMachine& machine, unsigned slot) {
  // A pointer takes three slots: the memory-type byte, then the big-endian address.
  return TargetPointer{SlotByte(machine, slot), SlotWord(machine, slot + 1)};
}

bool TargetTransferAllowed(TargetPointer pointer, uint32_t length, TargetAccess access) {
  const uint8_t type = pointer.memoryType;
  // Writes reach only DATA or XDATA/PDATA, while reads may also come from program memory.
  if (access == TargetAccess::Write && !IsData(type) && !IsXdata(type)) return false;
  const uint32_t last = IsData(type) ? 0xFF : 0xFFFF;
  // For DATA at 0xF0, a length of 15 sums to 0xFF and passes, but 16 sums to 0x100 and is refused;
  // the 64-bit sum cannot overflow.
  return uint64_t{pointer.address} + length <= last;
}

VfsResult ReadTargetMemory(const SimMachine& machine, void* buffer, TargetPointer pointer, uint32_t length) {
  if (!TargetTransferAllowed(pointer, length, TargetAccess::Read)) return VFS_E_INVALID_ADDRESS;
  // A zero length copies nothing and never touches the buffer.
  if (length != 0) std::memcpy(buffer, SpaceOf(machine, pointer.memoryType) + pointer.address, length);
  return VFS_OK;
}

VfsResult WriteTargetMemory(SimMachine& machine, const void* buffer, TargetPointer pointer, uint32_t length) {
  if (!TargetTransferAllowed(pointer, length, TargetAccess::Write)) return VFS_E_INVALID_ADDRESS;
  // The check above has already limited writes to DATA or XDATA/PDATA, so every non-DATA type
  // lands in XDATA.
  uint8_t* space = IsData(pointer.memoryType) ? machine.DATA.data() : machine.XDATA.data();
  if (length != 0) std::memcpy(space + pointer.address, buffer, length);
  return VFS_OK;
}
