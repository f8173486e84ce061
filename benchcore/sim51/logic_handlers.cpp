// Byte logic: ORL, ANL and XRL into A or a direct byte, CLR A, CPL A, SWAP A and the four
// rotates. None of them touches a flag except the rotates through C.
#include "handlers.h"
#include "machine_access.h"

namespace sim51 {
namespace {

uint8_t Combine(uint8_t row, uint8_t left, uint8_t right) {
  switch (row) {
    case 0x40: return static_cast<uint8_t>(left | right);
    case 0x50: return static_cast<uint8_t>(left & right);
    default: return static_cast<uint8_t>(left ^ right);  // 0x60
  }
}

}  // namespace

// Rows 0x40 ORL, 0x50 ANL, 0x60 XRL; by low nibble: x2 direct,A; x3 direct,#data;
// x4 A,#data; x5 A,direct; x6-x7 A,@Ri; x8-xF A,Rn.
void OpLogic(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  const uint8_t row = op & 0xF0;
  uint8_t& a = Regs(m).A;
  switch (op & 0x0F) {
    case 0x2: {
      uint8_t& target = Direct(m, FirstByte(operand));
      target = Combine(row, target, a);
      Advance(m, 2);
      return;
    }
    case 0x3: {
      uint8_t& target = Direct(m, FirstByte(operand));
      target = Combine(row, target, SecondByte(operand));
      Advance(m, 3);
      return;
    }
    case 0x4: a = Combine(row, a, FirstByte(operand)); Advance(m, 2); return;
    case 0x5: a = Combine(row, a, Direct(m, FirstByte(operand))); Advance(m, 2); return;
    case 0x6:
    case 0x7: a = Combine(row, a, Indirect(m, op)); Advance(m, 1); return;
    default: a = Combine(row, a, Reg(m, op)); Advance(m, 1); return;
  }
}

void OpAccUnary(SimMachine& m, uint16_t) {
  uint8_t& a = Regs(m).A;
  switch (m.currentOpcode) {
    case 0xE4: a = 0; break;                                             // CLR A
    case 0xF4: a = static_cast<uint8_t>(~a); break;                      // CPL A
    default: a = static_cast<uint8_t>((a << 4) | (a >> 4)); break;       // SWAP A (0xC4)
  }
  Advance(m, 1);
}

void OpRotate(SimMachine& m, uint16_t) {
  uint8_t& a = Regs(m).A;
  switch (m.currentOpcode) {
    case 0x03:  // RR A
      a = static_cast<uint8_t>((a >> 1) | (a << 7));
      break;
    case 0x13: {  // RRC A
      const bool out = (a & 0x01) != 0;
      a = static_cast<uint8_t>((a >> 1) | (Carry(m) ? 0x80 : 0));
      SetCarry(m, out);
      break;
    }
    case 0x23:  // RL A
      a = static_cast<uint8_t>((a << 1) | (a >> 7));
      break;
    default: {  // RLC A (0x33)
      const bool out = (a & 0x80) != 0;
      a = static_cast<uint8_t>((a << 1) | (Carry(m) ? 0x01 : 0));
      SetCarry(m, out);
      break;
    }
  }
  Advance(m, 1);
}

}  // namespace sim51
