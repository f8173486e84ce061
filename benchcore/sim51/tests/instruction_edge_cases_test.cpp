// Instruction semantics at their edges, one table: mirrors winning and losing, jumps at
// block and offset limits, flags of the arithmetic, compare, bit and divide instructions,
// decimal adjust, the stack in its own memory, MOVX without P2, wrapping addresses; and
// the reserved opcode.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "sim_fixture.h"

namespace {

using Setup = std::function<void(SimMachine&, RegisterRecord&)>;
using Check = std::function<void(const SimMachine&, const RegisterRecord&)>;

// One row of the table that the parameterized test below runs. Code is placed at origin and an
// optional setup runs. The case then takes a number of steps, with an optional host change after
// the first, and ends with assertions.
struct EdgeCase {
  // Becomes the suffix of the generated test name through the lambda given to
  // INSTANTIATE_TEST_SUITE_P. Names must therefore be unique and use only letters, digits and
  // underscores, as googletest requires.
  std::string name;
  // Place puts the code here and execution starts here. The SJMP cases at 0x0200 expect PCs
  // counted from 0x0202, the address after their two bytes.
  uint16_t origin;
  std::vector<uint8_t> code;
  Setup setup;
  // Counts the first step too: the test steps once, then takes steps - 1 more.
  int steps;
  Check check;
  // Runs after the first step's reconciliation. A register set here therefore differs from its
  // noted value and wins over its mirror on the next step.
  Setup afterFirstStep = nullptr;  // what the IDE changes between the first and the next steps
};

// googletest finds this overload by argument-dependent lookup. It prints a failing parameter by
// its name instead of dumping the bytes of its std::function members.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<EdgeCase>& Cases() {
  static const std::vector<EdgeCase> cases = {
      {"MirrorWrittenByInstructionReachesRegister", 0x0100, {0x74, 0x12, 0x75, 0xE0, 0x34},  // MOV A,#12; MOV 0xE0,#34
       nullptr, 2,
       [](const SimMachine& m, const RegisterRecord& r) {
         // MOV A,#12 changes A, so the first step writes 0x12 to the mirror at 0xE0. MOV 0xE0,#34
         // then changes only the mirror, and A still equals its noted 0x12. Reconciliation
         // therefore reloads A as 0x34.
         EXPECT_EQ(r.A, 0x34);
         EXPECT_EQ(m.DATA[0xE0], 0x34);
       }},
      {"RegisterChangedByHostWinsOverMirror", 0x0100, {0x75, 0xE0, 0x34, 0x00},  // MOV 0xE0,#34; NOP
       nullptr, 2,
       [](const SimMachine& m, const RegisterRecord& r) {
         // The first step reloads A as 0x34 and notes that value. The host then sets A to 0x56. On
         // the NOP, A differs from its noted 0x34, so A is written over the mirror.
         EXPECT_EQ(r.A, 0x56);
         EXPECT_EQ(m.DATA[0xE0], 0x56);
       },
       [](SimMachine&, RegisterRecord& r) { r.A = 0x56; }},
      {"BankBitsIgnoredForRegisters", 0x0100, {0x78, 0x05},  // MOV R0,#5
       [](SimMachine&, RegisterRecord& r) { r.PSW = 0x08; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         // PSW 0x08 sets the bank-select bit for bank 1. Execute still pairs R[n] with DATA[n] for
         // n from 0 to 7 whatever PSW holds, so R0 lands at 0x00 and byte 0x08 stays 0.
         EXPECT_EQ(r.R[0], 5);
         EXPECT_EQ(m.DATA[0x00], 5);
         EXPECT_EQ(m.DATA[0x08], 0);
       }},
      {"SjmpOffset80GoesBack128", 0x0200, {0x80, 0x80}, nullptr, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x0202u - 128); }},
      {"SjmpOffset7FGoesForward127", 0x0200, {0x80, 0x7F}, nullptr, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x0202u + 127); }},
      {"AjmpAt07FEJumpsIntoNextBlock", 0x07FE, {0xE1, 0x34},  // AJMP page 7
       nullptr, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x0F34u); }},
      {"AcallAt07FEJumpsIntoNextBlockAndPushesNext", 0x07FE, {0x11, 0x20},  // ACALL page 0
       [](SimMachine&, RegisterRecord& r) { r.SP = 0x10; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         // The next PC is 0x0800, and 0x11 carries page 0. The target, 0x0800 | 0x20 = 0x0820,
         // lies in the block of the next instruction and not of the ACALL at 0x07FE.
         EXPECT_EQ(r.PC, 0x0820u);
         EXPECT_EQ(r.SP, 0x12);
         EXPECT_EQ(m.CallStack[0x10], 0x00);  // low byte of 0x0800 first
         EXPECT_EQ(m.CallStack[0x11], 0x08);
       }},
      {"AddSignedOverflowWithoutCarry", 0x0100, {0x24, 0x70},
       [](SimMachine&, RegisterRecord& r) { r.A = 0x70; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // 0x70 + 0x70 = 0xE0. Bit 6 carries into bit 7 but nothing leaves bit 7, so only OV is
         // set. The low nibbles, 0 + 0, give no AC.
         EXPECT_EQ(r.A, 0xE0);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV | PSW_AC), PSW_OV);
       }},
      {"AddHalfCarry", 0x0100, {0x24, 0x08},
       [](SimMachine&, RegisterRecord& r) { r.A = 0x08; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         EXPECT_EQ(r.A, 0x10);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV | PSW_AC), PSW_AC);
       }},
      {"AddcCarryOutAndIn", 0x0100, {0x34, 0x01},
       [](SimMachine&, RegisterRecord& r) { r.A = 0xFF; r.PSW = PSW_CY; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // 0xFF + 0x01 + carry 1 = 0x101, so A keeps 0x01 and CY is set. The low nibbles, F + 1 +
         // 1 = 0x11, set AC. Bit 7 both receives and sends a carry, so OV stays clear.
         EXPECT_EQ(r.A, 0x01);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV | PSW_AC), PSW_CY | PSW_AC);
       }},
      {"SubbBorrowAndOverflow", 0x0100, {0x94, 0x01},
       [](SimMachine&, RegisterRecord& r) { r.A = 0x80; r.PSW = PSW_CY; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // 0x80 - 0x01 - borrow 1 = 0x7E with no borrow out, so CY clears. The low nibble 0 - 2
         // borrows, which sets AC. A negative minus a positive gave a positive, which sets OV.
         EXPECT_EQ(r.A, 0x7E);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV | PSW_AC), PSW_OV | PSW_AC);
       }},
      {"CjneEqualClearsCarryAndFallsThrough", 0x0100, {0xB4, 0x05, 0x10},
       [](SimMachine&, RegisterRecord& r) { r.A = 5; r.PSW = PSW_CY; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         EXPECT_EQ(r.PC, 0x0103u);
         EXPECT_EQ(r.PSW & PSW_CY, 0);
       }},
      {"CjneBelowSetsCarryAndJumps", 0x0100, {0xBA, 0x07, 0xFD},  // CJNE R2,#7,-3
       [](SimMachine&, RegisterRecord& r) { r.R[2] = 6; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // R2 = 6 is below 7, so CY is set and the jump is taken. The target is 0x0103 + (0xFD =
         // -3) = 0x0100, the CJNE's own address.
         EXPECT_EQ(r.PC, 0x0100u);
         EXPECT_EQ(r.PSW & PSW_CY, PSW_CY);
       }},
      {"OrlCarryWithComplementOfClearBit", 0x0100, {0xA0, 0x03},
       nullptr, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PSW & PSW_CY, PSW_CY); }},
      {"AnlCarryWithComplementOfSetBit", 0x0100, {0xB0, 0x03},
       [](SimMachine& m, RegisterRecord& r) { r.PSW = PSW_CY; m.DATA[0x20] = 0x08; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PSW & PSW_CY, 0); }},
      {"OrlAnlCarryWithBitAboveSfrBase", 0x0100, {0x72, 0xF1, 0x82, 0xF2},  // B bits 1 and 2
       [](SimMachine& m, RegisterRecord&) { m.DATA[0xF0] = 0x02; }, 2,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PSW & PSW_CY, 0); }},
      {"DivByZeroSetsOverflowKeepsOperands", 0x0100, {0x84},
       [](SimMachine& m, RegisterRecord& r) { r.A = 0x42; r.B = 0; m.DATA[0xF0] = 0; r.PSW = PSW_CY; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         EXPECT_EQ(r.A, 0x42);
         EXPECT_EQ(r.B, 0);
         // Each step ends by copying DATA[0xF0] into record.B. The setup therefore writes B both
         // to the record and to that byte.
         EXPECT_EQ(m.DATA[0xF0], 0);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV), PSW_OV);
       }},
      {"DivClearsCarryAndOverflow", 0x0100, {0x84},
       [](SimMachine& m, RegisterRecord& r) { r.A = 251; r.B = 18; m.DATA[0xF0] = 18; r.PSW = PSW_CY | PSW_OV; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         // 251 / 18 = 13 remainder 17, since 18 * 13 = 234.
         EXPECT_EQ(r.A, 13);
         EXPECT_EQ(r.B, 17);
         EXPECT_EQ(m.DATA[0xF0], 17);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV), 0);
       }},
      {"MulHighByteToBAndOverflow", 0x0100, {0xA4},
       [](SimMachine& m, RegisterRecord& r) { r.A = 0x99; r.B = 0x99; m.DATA[0xF0] = 0x99; r.PSW = PSW_CY; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         EXPECT_EQ(r.A, 0x71);  // 0x99 * 0x99 = 0x5B71
         EXPECT_EQ(r.B, 0x5B);
         EXPECT_EQ(m.DATA[0xF0], 0x5B);
         EXPECT_EQ(r.PSW & (PSW_CY | PSW_OV), PSW_OV);
       }},
      {"DaAfter99Plus99", 0x0100, {0x24, 0x99, 0xD4},
       [](SimMachine&, RegisterRecord& r) { r.A = 0x99; }, 2,
       [](const SimMachine&, const RegisterRecord& r) {
         // The ADD gives 0x99 + 0x99 = 0x132, leaving A = 0x32 with CY and AC set. DA adds 6 for
         // AC, giving 0x38, then 0x60 for CY, giving 0x98, and CY stays set.
         EXPECT_EQ(r.A, 0x98);
         EXPECT_EQ(r.PSW & PSW_CY, PSW_CY);
       }},
      {"DaCarryFromLowDigitStep", 0x0100, {0xD4},  // 0xFA + 6 carries out of bit 7
       [](SimMachine&, RegisterRecord& r) { r.A = 0xFA; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // The low nibble A is above 9, so 6 is added: 0xFA + 6 = 0x100, which leaves A = 0x00
         // with a carry. That carry then adds 0x60, giving 0x60.
         EXPECT_EQ(r.A, 0x60);
         EXPECT_EQ(r.PSW & PSW_CY, PSW_CY);
       }},
      {"DaNeverClearsCarry", 0x0100, {0xD4},
       [](SimMachine&, RegisterRecord& r) { r.A = 0x12; r.PSW = PSW_CY; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // The low nibble 2 is a digit and AC is clear, so it is left alone. CY being set adds
         // 0x60: 0x12 + 0x60 = 0x72.
         EXPECT_EQ(r.A, 0x72);
         EXPECT_EQ(r.PSW & PSW_CY, PSW_CY);
       }},
      {"MovSpChangesOnlyItsByte", 0x0100, {0x75, 0x81, 0x60, 0x12, 0x04, 0x00},  // MOV SP,#60; LCALL 0400
       [](SimMachine&, RegisterRecord& r) { r.SP = 0x07; }, 2,
       [](const SimMachine& m, const RegisterRecord& r) {
         // MOV SP,#60 writes only DATA[0x81]. SP is not among the registers Execute reconciles, so
         // record.SP is still 0x07 when the LCALL at 0x0103 pushes 0x0106.
         EXPECT_EQ(m.DATA[0x81], 0x60);
         EXPECT_EQ(r.SP, 0x09);
         EXPECT_EQ(m.CallStack[0x07], 0x06);
         EXPECT_EQ(m.CallStack[0x08], 0x01);
         EXPECT_EQ(m.DATA[0x61], 0);
         EXPECT_EQ(r.PC, 0x0400u);
       }},
      {"MovxAtR0IgnoresP2", 0x0100, {0xE2},
       [](SimMachine& m, RegisterRecord& r) {
         // MOVX @Ri indexes XDATA with the 8-bit register alone, and op & 1 picks R0 or R1. P2 at
         // DATA[0xA0] = 0x12 therefore plays no part. The different byte at 0x1210 tells the two
         // addresses apart.
         r.R[0] = 0x10;
         m.DATA[0xA0] = 0x12;
         m.XDATA[0x0010] = 0x5C;
         m.XDATA[0x1210] = 0xEE;
       }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.A, 0x5C); }},
      {"MovxWriteAtR1IgnoresP2", 0x0100, {0xF3},
       [](SimMachine& m, RegisterRecord& r) { r.R[1] = 0x80; r.A = 0x3D; m.DATA[0xA0] = 0xFF; }, 1,
       [](const SimMachine& m, const RegisterRecord&) {
         EXPECT_EQ(m.XDATA[0x0080], 0x3D);
         EXPECT_EQ(m.XDATA[0xFF80], 0);
       }},
      {"IndirectAbove7FReachesSfrBytes", 0x0100, {0xE6},  // MOV A,@R0
       [](SimMachine& m, RegisterRecord& r) { r.R[0] = 0xF0; m.DATA[0xF0] = 0x77; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.A, 0x77); }},
      {"RetPopsAddressPushedByPush", 0x0100, {0xC0, 0x30, 0xC0, 0x31, 0x22},  // PUSH 30; PUSH 31; RET
       [](SimMachine& m, RegisterRecord&) { m.DATA[0x30] = 0x34; m.DATA[0x31] = 0x12; }, 3,
       [](const SimMachine&, const RegisterRecord& r) {
         // PUSH 30 puts 0x34 at CallStack[0] and PUSH 31 puts 0x12 at [1]. RET takes the high byte
         // from [1] and the low byte from [0], giving PC 0x1234 and SP 0.
         EXPECT_EQ(r.PC, 0x1234u);
         EXPECT_EQ(r.SP, 0);
       }},
      {"ReturnAddressPopsIntoDphThenDpl", 0x0100, {0x12, 0x02, 0x00},  // LCALL 0200
       [](SimMachine& m, RegisterRecord&) {
         m.CODE[0x0200] = 0xD0; m.CODE[0x0201] = 0x83;  // POP DPH
         m.CODE[0x0202] = 0xD0; m.CODE[0x0203] = 0x82;  // POP DPL
       }, 3,
       [](const SimMachine& m, const RegisterRecord& r) {
         // LCALL from 0x0100 pushes 0x0103, with 0x03 at [0] and 0x01 at [1]. POP DPH writes [1]
         // through DATA[0x83]. Reconciliation then reloads record.DPH from that mirror, because
         // the register itself was not changed.
         EXPECT_EQ(r.DPH, 0x01);
         EXPECT_EQ(r.DPL, 0x03);
         EXPECT_EQ(m.DATA[0x83], 0x01);
         EXPECT_EQ(r.SP, 0);
       }},
      {"StackPointerWrapsAt8Bits", 0x0100, {0xC0, 0x30, 0xD0, 0x31, 0xD0, 0x32},  // PUSH; POP; POP
       [](SimMachine& m, RegisterRecord& r) { r.SP = 0xFF; m.DATA[0x30] = 0xAB; m.CallStack[0xFF] = 0; }, 3,
       [](const SimMachine& m, const RegisterRecord& r) {
         // PUSH at SP 0xFF stores 0xAB there and wraps SP to 0x00. The first POP steps back to
         // 0xFF and reads 0xAB. The second POP steps SP to 0xFE.
         EXPECT_EQ(m.CallStack[0xFF], 0xAB);
         EXPECT_EQ(m.DATA[0x31], 0xAB);
         EXPECT_EQ(r.SP, 0xFE);
       }},
      {"JbcJumpsAndClearsBit", 0x0100, {0x10, 0x7F, 0x05},
       [](SimMachine& m, RegisterRecord&) { m.DATA[0x2F] = 0x81; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         // Bit address 0x7F is bit 7 of byte 0x20 + 0x7F / 8 = 0x2F, and that bit is set in 0x81.
         // The jump therefore goes to 0x0103 + 5 = 0x0108, and clearing the bit leaves 0x01.
         EXPECT_EQ(r.PC, 0x0108u);
         EXPECT_EQ(m.DATA[0x2F], 0x01);
       }},
      {"MovDirectDirectTakesSourceFirst", 0x0100, {0x85, 0x40, 0x41},
       [](SimMachine& m, RegisterRecord&) { m.DATA[0x40] = 0x99; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         EXPECT_EQ(m.DATA[0x41], 0x99);
         EXPECT_EQ(r.PC, 0x0103u);
       }},
      {"LjmpAndMovDptrTakeHighByteFirst", 0x0100, {0x90, 0x12, 0x34, 0x02, 0xAB, 0xCD}, nullptr, 2,
       [](const SimMachine&, const RegisterRecord& r) {
         // Code gives the high byte first. 0x12 0x34 yields DPTR 0x1234, and the LJMP at 0x0103
         // with 0xAB 0xCD goes to 0xABCD.
         EXPECT_EQ(r.DPH, 0x12);
         EXPECT_EQ(r.DPL, 0x34);
         EXPECT_EQ(r.PC, 0xABCDu);
       }},
      {"DjnzDirectCountsDownToFallThrough", 0x0100, {0xD5, 0x30, 0xFD},
       [](SimMachine& m, RegisterRecord&) { m.DATA[0x30] = 3; }, 3,
       [](const SimMachine& m, const RegisterRecord& r) {
         // Counting 3 to 2 and 2 to 1 each jumps back to 0x0103 - 3 = 0x0100. Counting 1 to 0 on
         // the third step falls through to 0x0103.
         EXPECT_EQ(m.DATA[0x30], 0);
         EXPECT_EQ(r.PC, 0x0103u);
       }},
      {"RotatesThroughCarry", 0x0100, {0x33, 0x13, 0x13},  // RLC; RRC; RRC
       [](SimMachine&, RegisterRecord& r) { r.A = 0x81; }, 3,
       [](const SimMachine&, const RegisterRecord& r) {
         // 0x81 -RLC-> 0x02 (C 1) -RRC-> 0x81 (C 0) -RRC-> 0x40 (C 1)
         EXPECT_EQ(r.A, 0x40);
         EXPECT_EQ(r.PSW & PSW_CY, PSW_CY);
       }},
      {"XchdSwapsLowNibbles", 0x0100, {0xD7},
       [](SimMachine& m, RegisterRecord& r) { r.R[1] = 0x40; r.A = 0x12; m.DATA[0x40] = 0xAB; }, 1,
       [](const SimMachine& m, const RegisterRecord& r) {
         // @R1 points at 0x40. A = 0x12 and the memory byte 0xAB swap their low nibbles 2 and B,
         // giving A = 0x1B and memory 0xA2.
         EXPECT_EQ(r.A, 0x1B);
         EXPECT_EQ(m.DATA[0x40], 0xA2);
       }},
      {"OperandFetchWrapsAtEndOfCode", 0xFFFE, {0x74},  // MOV A,#data with data at 0xFFFF
       [](SimMachine& m, RegisterRecord&) { m.CODE[0xFFFF] = 0x6E; }, 1,
       [](const SimMachine&, const RegisterRecord& r) {
         // SimStep reads the operand at (uint16_t)(0xFFFE + 1) = 0xFFFF. After the two bytes, PC
         // is 0x0000 and not 0x10000.
         EXPECT_EQ(r.A, 0x6E);
         EXPECT_EQ(r.PC, 0x0000u);
       }},
      {"LjmpAtFFFFTakesOperandsFromCodeStart", 0xFFFF, {0x02},
       [](SimMachine& m, RegisterRecord&) { m.CODE[0x0000] = 0x12; m.CODE[0x0001] = 0x34; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x1234u); }},
      {"MovcBeyondFFFFWraps", 0x0100, {0x93},
       [](SimMachine& m, RegisterRecord& r) { r.DPH = 0xFF; r.DPL = 0xF0; r.A = 0x20; m.CODE[0x0010] = 0x4D; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.A, 0x4D); }},
      {"MovcFromPcUsesNextInstruction", 0x0100, {0x83, 0x00, 0x00, 0x5E},
       [](SimMachine&, RegisterRecord& r) { r.A = 2; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.A, 0x5E); }},
      {"JmpIndirectWraps", 0x0100, {0x73},
       [](SimMachine&, RegisterRecord& r) { r.DPH = 0xFF; r.DPL = 0xFF; r.A = 0x03; }, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x0002u); }},
      {"RelativeJumpWrapsAtEndOfCode", 0xFFFE, {0x80, 0x05}, nullptr, 1,
       [](const SimMachine&, const RegisterRecord& r) { EXPECT_EQ(r.PC, 0x0005u); }},
  };
  return cases;
}

class EdgeCaseTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCaseTest, BehavesAsTheInstructionSetSays) {
  const EdgeCase& c = GetParam();
  // Each case builds its own fixture, so no memory, register or count carries over from another
  // case.
  SimFixture f;
  f.Place(c.origin, c.code);
  // Runs after Place, so bytes it writes into CODE are added to the placed code or override it.
  if (c.setup) c.setup(*f.machine, f.record);
  f.Step();
  if (c.afterFirstStep) c.afterFirstStep(*f.machine, f.record);
  f.Step(c.steps - 1);
  c.check(*f.machine, f.record);
}

// ValuesIn takes every case from Cases(). The lambda names each instance after its case, so a
// failure reports the case name.
INSTANTIATE_TEST_SUITE_P(Sim51, EdgeCaseTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// The reserved opcode leaves every register, every memory and PC as they were, however
// often it is stepped.
TEST(ReservedOpcode, StepChangesNothing) {
  SimFixture f;
  f.Place(0x0300, {0xA5});
  // A, PSW, R3, SP and DPL all hold non-zero values, so a change to any of them shows in the
  // comparison.
  f.record.A = 0x11;
  f.record.PSW = 0x80;
  f.record.R[3] = 0x33;
  f.record.SP = 0x20;
  f.record.DPL = 0x44;
  f.Step();  // the first step brings the mirrors in line with the record
  // The copies are taken after the first step, so the three later steps are compared against
  // memories that are already reconciled.
  const auto data = f.machine->DATA;
  const auto xdata = f.machine->XDATA;
  const auto stack = f.machine->CallStack;
  const RegisterRecord before = f.record;
  f.Step(3);
  // Compares every byte of the record, PC included, with the copy taken before the three steps.
  EXPECT_EQ(std::memcmp(&before, &f.record, sizeof before), 0);
  EXPECT_EQ(f.Pc(), 0x0300);
  EXPECT_EQ(f.machine->DATA, data);
  EXPECT_EQ(f.machine->XDATA, xdata);
  EXPECT_EQ(f.machine->CallStack, stack);
  // The count is four: one for the first step and three for the later ones. Execute counts before
  // calling the handler, so even a step that changes nothing is counted.
  EXPECT_EQ(f.machine->OpcodeTable[0xA5].executions, 4u);
}

}  // namespace
