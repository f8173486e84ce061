// Data moves: MOV in all its forms (bytes, DPTR, bits), MOVC from code, MOVX to and from
// external data, XCH, XCHD, PUSH and POP. Moves change no flag except MOV C,bit.
#include "handlers.h"
#include "machine_access.h"

namespace sim51 {

void OpMov(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  const uint8_t first = FirstByte(operand);
  RegisterRecord& r = Regs(m);
  switch (op) {
    case 0x74: r.A = first; Advance(m, 2); return;                                    // MOV A,#data
    case 0x75: Direct(m, first) = SecondByte(operand); Advance(m, 3); return;         // MOV direct,#data
    case 0x76: case 0x77: Indirect(m, op) = first; Advance(m, 2); return;             // MOV @Ri,#data
    case 0x78: case 0x79: case 0x7A: case 0x7B:
    case 0x7C: case 0x7D: case 0x7E: case 0x7F:
      Reg(m, op) = first; Advance(m, 2); return;                                      // MOV Rn,#data
    case 0x85:                                                                        // MOV direct,direct
      Direct(m, SecondByte(operand)) = Direct(m, first); Advance(m, 3); return;       // (source first)
    case 0x86: case 0x87: Direct(m, first) = Indirect(m, op); Advance(m, 2); return;  // MOV direct,@Ri
    case 0x88: case 0x89: case 0x8A: case 0x8B:
    case 0x8C: case 0x8D: case 0x8E: case 0x8F:
      Direct(m, first) = Reg(m, op); Advance(m, 2); return;                           // MOV direct,Rn
    case 0x90: SetDptr(m, Address16(operand)); Advance(m, 3); return;                 // MOV DPTR,#data16
    case 0x92: WriteBit(m, first, Carry(m)); Advance(m, 2); return;                   // MOV bit,C
    case 0xA2: SetCarry(m, ReadBit(m, first)); Advance(m, 2); return;                 // MOV C,bit
    case 0xA6: case 0xA7: Indirect(m, op) = Direct(m, first); Advance(m, 2); return;  // MOV @Ri,direct
    case 0xA8: case 0xA9: case 0xAA: case 0xAB:
    case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      Reg(m, op) = Direct(m, first); Advance(m, 2); return;                           // MOV Rn,direct
    case 0xE5: r.A = Direct(m, first); Advance(m, 2); return;                         // MOV A,direct
    case 0xE6: case 0xE7: r.A = Indirect(m, op); Advance(m, 1); return;               // MOV A,@Ri
    case 0xE8: case 0xE9: case 0xEA: case 0xEB:
    case 0xEC: case 0xED: case 0xEE: case 0xEF:
      r.A = Reg(m, op); Advance(m, 1); return;                                        // MOV A,Rn
    case 0xF5: Direct(m, first) = r.A; Advance(m, 2); return;                         // MOV direct,A
    case 0xF6: case 0xF7: Indirect(m, op) = r.A; Advance(m, 1); return;               // MOV @Ri,A
    case 0xF8: case 0xF9: case 0xFA: case 0xFB:
    case 0xFC: case 0xFD: case 0xFE: case 0xFF:
      Reg(m, op) = r.A; Advance(m, 1); return;                                        // MOV Rn,A
    case 0x83:                                                                        // MOVC A,@A+PC
      r.A = m.CODE[static_cast<uint16_t>(NextPc(m, 1) + r.A)]; Advance(m, 1); return;
    case 0x93:                                                                        // MOVC A,@A+DPTR
      r.A = m.CODE[static_cast<uint16_t>(Dptr(m) + r.A)]; Advance(m, 1); return;
    case 0xE0: r.A = m.XDATA[Dptr(m)]; Advance(m, 1); return;                         // MOVX A,@DPTR
    case 0xE2: case 0xE3: r.A = m.XDATA[Reg(m, op & 1)]; Advance(m, 1); return;       // MOVX A,@Ri
    case 0xF0: m.XDATA[Dptr(m)] = r.A; Advance(m, 1); return;                         // MOVX @DPTR,A
    case 0xF2: case 0xF3: m.XDATA[Reg(m, op & 1)] = r.A; Advance(m, 1); return;       // MOVX @Ri,A
    default: Advance(m, 1); return;  // the table routes no other opcode here
  }
}

// 0xC5 XCH A,direct; 0xC6-0xC7 XCH A,@Ri; 0xC8-0xCF XCH A,Rn.
void OpXch(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  int length = 1;
  uint8_t* other = nullptr;
  if (op == 0xC5) {
    other = &Direct(m, FirstByte(operand));
    length = 2;
  } else if (op < 0xC8) {
    other = &Indirect(m, op);
  } else {
    other = &Reg(m, op);
  }
  const uint8_t held = *other;
  *other = Regs(m).A;
  Regs(m).A = held;
  Advance(m, length);
}

void OpXchd(SimMachine& m, uint16_t) {
  uint8_t& other = Indirect(m, m.currentOpcode);
  uint8_t& a = Regs(m).A;
  const uint8_t low = other & 0x0F;
  other = static_cast<uint8_t>((other & 0xF0) | (a & 0x0F));
  a = static_cast<uint8_t>((a & 0xF0) | low);
  Advance(m, 1);
}

// The stack lives in CallStack, indexed by SP: PUSH stores at SP and then increments it.
void OpPush(SimMachine& m, uint16_t operand) {
  m.CallStack[Regs(m).SP] = Direct(m, FirstByte(operand));
  Regs(m).SP = static_cast<uint8_t>(Regs(m).SP + 1);
  Advance(m, 2);
}

// POP decrements SP and then loads.
void OpPop(SimMachine& m, uint16_t operand) {
  Regs(m).SP = static_cast<uint8_t>(Regs(m).SP - 1);
  Direct(m, FirstByte(operand)) = m.CallStack[Regs(m).SP];
  Advance(m, 2);
}

}  // namespace sim51
