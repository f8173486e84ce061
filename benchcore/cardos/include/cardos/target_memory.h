// How card-OS calls reach their arguments and the program's memory: parameter slots read
// as bytes, big-endian 16- and 32-bit values and generic pointers, and copies between the
// host and the 8051 memory a generic pointer names, with the card OS's refusal rules.
//
// Every card-OS call uses these; the cryptographic and floating-point calls as much as the
// file calls.
#pragma once

#include <cstdint>

#include "sim51/sim_machine.h"
#include "vfs/vfs_result.h"

// Memory types of a generic pointer (its first slot or byte).
constexpr uint8_t TARGET_MEMORY_DATA = 0x00;   // internal data memory, addresses 0x00-0xFF
constexpr uint8_t TARGET_MEMORY_XDATA = 0x01;  // external data memory
constexpr uint8_t TARGET_MEMORY_PDATA = 0xFE;  // paged external data: XDATA as well
constexpr uint8_t TARGET_MEMORY_CODE = 0xFF;   // program memory; every other type reads it too

// A generic pointer: memory type, then a 16-bit address.
struct TargetPointer {
  uint8_t memoryType = TARGET_MEMORY_DATA;
  uint16_t address = 0;
};

enum class TargetAccess { Read, Write };

// Slot i as a byte; slots i, i + 1 as a big-endian 16-bit value; slots i to i + 3 as a
// big-endian 32-bit value; slots i to i + 2 as a generic pointer. Slot numbers wrap at 256.
uint8_t SlotByte(const SimMachine& machine, unsigned slot);
uint16_t SlotWord(const SimMachine& machine, unsigned slot);
uint32_t SlotLong(const SimMachine& machine, unsigned slot);
TargetPointer SlotPointer(const SimMachine& machine, unsigned slot);

// Whether a transfer of `length` bytes at the pointer is allowed: DATA while address +
// length stays at most 0xFF, XDATA and CODE while it stays at most 0xFFFF (so the last
// byte of a space is never transferred); CODE is never written.
bool TargetTransferAllowed(TargetPointer pointer, uint32_t length, TargetAccess access);

// Copy `length` bytes from the 8051 memory the pointer names into `buffer`, or from
// `buffer` into it. VFS_OK, or VFS_E_INVALID_ADDRESS with nothing copied when the
// transfer is not allowed.
KV520::VfsResult ReadTargetMemory(const SimMachine& machine, void* buffer, TargetPointer pointer, uint32_t length);
KV520::VfsResult WriteTargetMemory(SimMachine& machine, const void* buffer, TargetPointer pointer, uint32_t length);

// The same with the pointer's two parts given apart.
inline KV520::VfsResult ReadTargetMemory(const SimMachine& machine, void* buffer, uint8_t memoryType,
                                         uint16_t address, uint32_t length) {
  return ReadTargetMemory(machine, buffer, TargetPointer{memoryType, address}, length);
}
inline KV520::VfsResult WriteTargetMemory(SimMachine& machine, const void* buffer, uint8_t memoryType,
                                          uint16_t address, uint32_t length) {
  return WriteTargetMemory(machine, buffer, TargetPointer{memoryType, address}, length);
}
