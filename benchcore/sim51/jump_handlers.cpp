// Flow of control: NOP, the reserved opcode, absolute, long, relative and indirect jumps,
// calls and returns (with the hand-over of reserved calls to the card-OS emulation),
// conditional jumps on bits, CJNE and DJNZ.
#include "handlers.h"
#include "machine_access.h"

namespace sim51 {

void OpNop(SimMachine& m, uint16_t) { Advance(m, 1); }

// Nothing happens and PC stays: a run that reaches it stays on it until it is stopped.
void OpReserved(SimMachine&, uint16_t) {}

namespace {
// Target of AJMP/ACALL: the 2 KB block of the next instruction, page from opcode bits 7-5.
uint16_t AbsoluteTarget(const SimMachine& m, uint16_t operand) {
  const uint16_t next = NextPc(m, 2);
  return static_cast<uint16_t>((next & 0xF800) | ((m.currentOpcode >> 5) << 8) | FirstByte(operand));
}
}  // namespace

void OpAjmp(SimMachine& m, uint16_t operand) { SetPc(m, AbsoluteTarget(m, operand)); }

void OpAcall(SimMachine& m, uint16_t operand) {
  const uint16_t target = AbsoluteTarget(m, operand);
  PushReturnAddress(m, NextPc(m, 2));
  SetPc(m, target);
}

void OpLjmp(SimMachine& m, uint16_t operand) { SetPc(m, Address16(operand)); }

void OpLcall(SimMachine& m, uint16_t operand) {
  const uint16_t target = Address16(operand);
  const uint16_t next = NextPc(m, 3);
  SimCardOsTrap* trap = m.CardOsTrap();
  if (target >= 0xFF00 && trap != nullptr) {
    SetPc(m, trap->ReservedCall(m, target, next));
    return;
  }
  PushReturnAddress(m, next);
  SetPc(m, target);
}

// RET and RETI alike: there is no interrupt system.
void OpRet(SimMachine& m, uint16_t) {
  const uint8_t sp = static_cast<uint8_t>(Regs(m).SP - 2);
  Regs(m).SP = sp;
  SetPc(m, static_cast<uint16_t>(m.CallStack[sp] | m.CallStack[sp + 1u] << 8));
}

void OpJmpIndirect(SimMachine& m, uint16_t) {
  SetPc(m, static_cast<uint16_t>(Dptr(m) + Regs(m).A));
}

// 0x40 JC, 0x50 JNC, 0x60 JZ, 0x70 JNZ, 0x80 SJMP.
void OpShortJump(SimMachine& m, uint16_t operand) {
  bool taken = true;
  switch (m.currentOpcode) {
    case 0x40: taken = Carry(m); break;
    case 0x50: taken = !Carry(m); break;
    case 0x60: taken = Regs(m).A == 0; break;
    case 0x70: taken = Regs(m).A != 0; break;
    default: break;
  }
  const uint16_t next = NextPc(m, 2);
  SetPc(m, taken ? RelativeTarget(next, FirstByte(operand)) : next);
}

// 0x10 JBC, 0x20 JB, 0x30 JNB: bit first, offset second.
void OpBitJump(SimMachine& m, uint16_t operand) {
  const uint8_t bit = FirstByte(operand);
  const bool set = ReadBit(m, bit);
  bool taken = set;
  if (m.currentOpcode == 0x30) {
    taken = !set;
  } else if (m.currentOpcode == 0x10 && set) {
    WriteBit(m, bit, false);
  }
  const uint16_t next = NextPc(m, 3);
  SetPc(m, taken ? RelativeTarget(next, SecondByte(operand)) : next);
}

// 0xB4 CJNE A,#data; 0xB5 CJNE A,direct; 0xB6-0xB7 CJNE @Ri,#data; 0xB8-0xBF CJNE Rn,#data.
void OpCjne(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  uint8_t left = 0;
  uint8_t right = FirstByte(operand);
  if (op == 0xB4) {
    left = Regs(m).A;
  } else if (op == 0xB5) {
    left = Regs(m).A;
    right = Direct(m, right);
  } else if (op < 0xB8) {
    left = Indirect(m, op);
  } else {
    left = Reg(m, op);
  }
  SetCarry(m, left < right);
  const uint16_t next = NextPc(m, 3);
  SetPc(m, left != right ? RelativeTarget(next, SecondByte(operand)) : next);
}

// 0xD5 DJNZ direct,rel (3 bytes); 0xD8-0xDF DJNZ Rn,rel (2 bytes).
void OpDjnz(SimMachine& m, uint16_t operand) {
  uint8_t* counter = nullptr;
  uint8_t offset = 0;
  int length = 2;
  if (m.currentOpcode == 0xD5) {
    counter = &Direct(m, FirstByte(operand));
    offset = SecondByte(operand);
    length = 3;
  } else {
    counter = &Reg(m, m.currentOpcode);
    offset = FirstByte(operand);
  }
  *counter = static_cast<uint8_t>(*counter - 1);
  const uint16_t next = NextPc(m, length);
  SetPc(m, *counter != 0 ? RelativeTarget(next, offset) : next);
}

}  // namespace sim51
