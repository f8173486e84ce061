// Arithmetic instructions: ADD, ADDC, SUBB, INC, DEC, INC DPTR, MUL, DIV and DA, with the
// MCS-51 flags (carry, auxiliary carry, overflow; parity is never computed).
#include "handlers.h"
#include "machine_access.h"

namespace sim51 {
namespace {

// Second operand of the ADD/ADDC/SUBB rows, chosen by the opcode's low nibble:
// x4 #data, x5 direct, x6-x7 @Ri, x8-xF Rn. Sets the instruction's length.
uint8_t AluOperand(SimMachine& m, uint16_t operand, int& length) {
  const uint8_t op = m.currentOpcode;
  switch (op & 0x0F) {
    case 0x4: length = 2; return FirstByte(operand);
    case 0x5: length = 2; return Direct(m, FirstByte(operand));
    case 0x6:
    case 0x7: length = 1; return Indirect(m, op);
    default: length = 1; return Reg(m, op);
  }
}

void AddWithFlags(SimMachine& m, uint8_t value, bool carryIn) {
  const unsigned a = Regs(m).A;
  const unsigned c = carryIn ? 1 : 0;
  const unsigned sum = a + value + c;
  const uint8_t result = static_cast<uint8_t>(sum);
  SetFlag(m, PSW_CY, sum > 0xFF);
  SetFlag(m, PSW_AC, (a & 0x0F) + (value & 0x0F) + c > 0x0F);
  SetFlag(m, PSW_OV, ((a ^ result) & (value ^ result) & 0x80) != 0);
  Regs(m).A = result;
}

// Byte that INC/DEC works on, by the low nibble: x4 A, x5 direct, x6-x7 @Ri, x8-xF Rn.
uint8_t& IncDecTarget(SimMachine& m, uint16_t operand, int& length) {
  const uint8_t op = m.currentOpcode;
  switch (op & 0x0F) {
    case 0x4: length = 1; return Regs(m).A;
    case 0x5: length = 2; return Direct(m, FirstByte(operand));
    case 0x6:
    case 0x7: length = 1; return Indirect(m, op);
    default: length = 1; return Reg(m, op);
  }
}

}  // namespace

void OpAdd(SimMachine& m, uint16_t operand) {
  // In parameter mode ADD A,#data stores A into a parameter slot instead of adding.
  if (m.currentOpcode == 0x24) {
    SimCardOsTrap* trap = m.CardOsTrap();
    if (trap != nullptr && trap->ParameterMode()) {
      m.ParamSlots[FirstByte(operand)] = Regs(m).A;
      Advance(m, 2);
      return;
    }
  }
  int length = 1;
  const uint8_t value = AluOperand(m, operand, length);
  const bool withCarry = m.currentOpcode >= 0x34;  // ADDC rows 0x34-0x3F
  AddWithFlags(m, value, withCarry && Carry(m));
  Advance(m, length);
}

void OpSubb(SimMachine& m, uint16_t operand) {
  int length = 1;
  const uint8_t value = AluOperand(m, operand, length);
  const unsigned a = Regs(m).A;
  const unsigned c = Carry(m) ? 1 : 0;
  const uint8_t result = static_cast<uint8_t>(a - value - c);
  SetFlag(m, PSW_CY, a < value + c);
  SetFlag(m, PSW_AC, (a & 0x0F) < (value & 0x0F) + c);
  SetFlag(m, PSW_OV, ((a ^ value) & (a ^ result) & 0x80) != 0);
  Regs(m).A = result;
  Advance(m, length);
}

void OpIncDec(SimMachine& m, uint16_t operand) {
  int length = 1;
  uint8_t& target = IncDecTarget(m, operand, length);
  const bool increment = m.currentOpcode < 0x10;  // INC rows 0x04-0x0F, DEC rows 0x14-0x1F
  target = static_cast<uint8_t>(increment ? target + 1 : target - 1);
  Advance(m, length);
}

void OpIncDptr(SimMachine& m, uint16_t) {
  SetDptr(m, static_cast<uint16_t>(Dptr(m) + 1));
  Advance(m, 1);
}

void OpMul(SimMachine& m, uint16_t) {
  const unsigned product = unsigned{Regs(m).A} * Regs(m).B;
  Regs(m).A = static_cast<uint8_t>(product);
  Regs(m).B = static_cast<uint8_t>(product >> 8);
  m.DATA[SFR_B] = Regs(m).B;
  SetCarry(m, false);
  SetFlag(m, PSW_OV, product > 0xFF);
  Advance(m, 1);
}

void OpDiv(SimMachine& m, uint16_t) {
  SetCarry(m, false);
  const uint8_t divisor = Regs(m).B;
  if (divisor == 0) {
    SetFlag(m, PSW_OV, true);  // A and B stay as they were
  } else {
    const uint8_t dividend = Regs(m).A;
    Regs(m).A = static_cast<uint8_t>(dividend / divisor);
    Regs(m).B = static_cast<uint8_t>(dividend % divisor);
    m.DATA[SFR_B] = Regs(m).B;
    SetFlag(m, PSW_OV, false);
  }
  Advance(m, 1);
}

void OpDa(SimMachine& m, uint16_t) {
  unsigned value = Regs(m).A;
  bool carry = Carry(m);
  if ((value & 0x0F) > 9 || Flag(m, PSW_AC)) {
    value += 0x06;
    if (value > 0xFF) carry = true;
    value &= 0xFF;
  }
  if ((value >> 4) > 9 || carry) {
    value += 0x60;
    if (value > 0xFF) carry = true;
  }
  Regs(m).A = static_cast<uint8_t>(value);
  if (carry) SetCarry(m, true);  // DA sets C, never clears it
  Advance(m, 1);
}

}  // namespace sim51
