// Bit instructions on C and on bit addresses: CLR, SETB, CPL, and ORL/ANL of C with a bit
// or its complement. The bit moves (MOV C,bit and MOV bit,C) belong to the move family.
#include "handlers.h"
#include "machine_access.h"

namespace sim51 {

// 0xB2 CPL bit, 0xB3 CPL C, 0xC2 CLR bit, 0xC3 CLR C, 0xD2 SETB bit, 0xD3 SETB C.
void OpBitChange(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  const bool onCarry = (op & 0x01) != 0;
  const uint8_t bit = FirstByte(operand);
  const bool old = onCarry ? Carry(m) : ReadBit(m, bit);
  bool value = false;
  switch (op & 0xF0) {
    case 0xB0: value = !old; break;
    case 0xC0: value = false; break;
    default: value = true; break;  // 0xD0
  }
  if (onCarry) {
    SetCarry(m, value);
    Advance(m, 1);
  } else {
    WriteBit(m, bit, value);
    Advance(m, 2);
  }
}

// 0x72 ORL C,bit, 0x82 ANL C,bit, 0xA0 ORL C,/bit, 0xB0 ANL C,/bit.
void OpCarryLogic(SimMachine& m, uint16_t operand) {
  const uint8_t op = m.currentOpcode;
  bool bit = ReadBit(m, FirstByte(operand));
  if (op == 0xA0 || op == 0xB0) bit = !bit;
  const bool isOr = op == 0x72 || op == 0xA0;
  SetCarry(m, isOr ? (Carry(m) || bit) : (Carry(m) && bit));
  Advance(m, 2);
}

}  // namespace sim51
