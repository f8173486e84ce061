// Small helpers the instruction handlers share: operand bytes, program counter, register,
// direct, indirect and bit addressing, and the PSW flags. Every address is reduced to the
// width of its space before it indexes an array, so no instruction reaches outside one.
#pragma once

#include <cstdint>

#include "sim51/sim_machine.h"

namespace sim51 {

// The register record the current instruction works on.
inline RegisterRecord& Regs(SimMachine& m) { return m.Registers(); }
inline const RegisterRecord& Regs(const SimMachine& m) { return m.Registers(); }

inline uint8_t FirstByte(uint16_t operand) { return static_cast<uint8_t>(operand); }
inline uint8_t SecondByte(uint16_t operand) { return static_cast<uint8_t>(operand >> 8); }
// LJMP, LCALL and MOV DPTR,# carry their 16-bit value high byte first.
inline uint16_t Address16(uint16_t operand) {
  return static_cast<uint16_t>(FirstByte(operand) << 8 | SecondByte(operand));
}

inline uint16_t Pc(const SimMachine& m) { return static_cast<uint16_t>(Regs(m).PC); }
// Address of the instruction after the current one.
inline uint16_t NextPc(const SimMachine& m, int length) {
  return static_cast<uint16_t>(Pc(m) + length);
}
inline void SetPc(SimMachine& m, uint16_t address) { Regs(m).PC = address; }
inline void Advance(SimMachine& m, int length) { SetPc(m, NextPc(m, length)); }
inline uint16_t RelativeTarget(uint16_t next, uint8_t offset) {
  return static_cast<uint16_t>(next + static_cast<int8_t>(offset));
}

inline uint8_t& Reg(SimMachine& m, unsigned n) { return Regs(m).R[n & 7]; }
inline uint8_t& Direct(SimMachine& m, uint8_t address) { return m.DATA[address]; }
// @R0 or @R1: the same 256 bytes as direct addresses, SFR bytes included.
inline uint8_t& Indirect(SimMachine& m, unsigned i) { return m.DATA[Regs(m).R[i & 1]]; }

inline uint16_t Dptr(const SimMachine& m) {
  return static_cast<uint16_t>(Regs(m).DPH << 8 | Regs(m).DPL);
}
inline void SetDptr(SimMachine& m, uint16_t value) {
  Regs(m).DPH = static_cast<uint8_t>(value >> 8);
  Regs(m).DPL = static_cast<uint8_t>(value);
}

// Bit b below 0x80 is bit (b mod 8) of DATA[0x20 + b / 8]; from 0x80 on, bit (b mod 8) of
// the SFR byte at b with its low three bits cleared.
inline uint8_t BitByteAddress(uint8_t bit) {
  return bit < 0x80 ? static_cast<uint8_t>(0x20 + (bit >> 3)) : static_cast<uint8_t>(bit & 0xF8);
}
inline uint8_t BitMask(uint8_t bit) { return static_cast<uint8_t>(1u << (bit & 7)); }
inline bool ReadBit(const SimMachine& m, uint8_t bit) {
  return (m.DATA[BitByteAddress(bit)] & BitMask(bit)) != 0;
}
inline void WriteBit(SimMachine& m, uint8_t bit, bool value) {
  uint8_t& byte = m.DATA[BitByteAddress(bit)];
  byte = value ? static_cast<uint8_t>(byte | BitMask(bit)) : static_cast<uint8_t>(byte & ~BitMask(bit));
}

inline bool Flag(const SimMachine& m, uint8_t mask) { return (Regs(m).PSW & mask) != 0; }
inline void SetFlag(SimMachine& m, uint8_t mask, bool value) {
  Regs(m).PSW = value ? static_cast<uint8_t>(Regs(m).PSW | mask)
                          : static_cast<uint8_t>(Regs(m).PSW & ~mask);
}
inline bool Carry(const SimMachine& m) { return Flag(m, PSW_CY); }
inline void SetCarry(SimMachine& m, bool value) { SetFlag(m, PSW_CY, value); }

// Pushes a return address on the call stack, low byte first, and moves SP by two.
inline void PushReturnAddress(SimMachine& m, uint16_t address) {
  const uint8_t sp = Regs(m).SP;
  m.CallStack[sp] = static_cast<uint8_t>(address);
  m.CallStack[sp + 1u] = static_cast<uint8_t>(address >> 8);
  Regs(m).SP = static_cast<uint8_t>(sp + 2);
}

}  // namespace sim51
