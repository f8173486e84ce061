// The instruction table: every opcode has a row with its handler, its index and a length
// the handler agrees with, and each machine counts executions in its own table.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "sim_fixture.h"

namespace {

// Opcodes that set PC from elsewhere than the next instruction: AJMP, ACALL, LJMP, LCALL,
// RET, RETI, JMP @A+DPTR and the reserved opcode.
bool SetsAbsolutePc(uint8_t op) {
  if ((op & 0x1F) == 0x01 || (op & 0x1F) == 0x11) return true;
  static const std::set<uint8_t> others = {0x02, 0x12, 0x22, 0x32, 0x73, 0xA5};
  return others.count(op) != 0;
}

TEST(OpcodeTable, RowsAreCompleteAndIndexed) {
  const auto& table = InitialOpcodeTable();
  for (unsigned op = 0; op < 256; ++op) {
    SCOPED_TRACE(op);
    EXPECT_NE(table[op].handler, nullptr);
    EXPECT_NE(table[op].mnemonic, nullptr);
    EXPECT_EQ(table[op].index, op + 1);
    EXPECT_EQ(table[op].executions, 0u);
    EXPECT_GE(table[op].length, 1);
    EXPECT_LE(table[op].length, 3);
    EXPECT_TRUE(table[op].clockPeriods == 12 || table[op].clockPeriods == 24 || table[op].clockPeriods == 48);
  }
  EXPECT_STREQ(table[0xA5].mnemonic, " ");
  EXPECT_EQ(table[0x84].clockPeriods, 48);
  EXPECT_EQ(table[0xA4].clockPeriods, 48);
}

// With both operand bytes 0 every other opcode must move PC on by exactly its row's
// length: relative jumps with offset 0 land on the next instruction, taken or not.
TEST(OpcodeTable, HandlersAdvanceByTheirRowLength) {
  for (unsigned op = 0; op < 256; ++op) {
    if (SetsAbsolutePc(static_cast<uint8_t>(op))) continue;
    SCOPED_TRACE(op);
    SimFixture f;
    f.Place(0x2000, {static_cast<uint8_t>(op), 0x00, 0x00});
    f.Step();
    EXPECT_EQ(f.Pc(), 0x2000 + f.machine->OpcodeTable[op].length);
  }
}

TEST(OpcodeTable, ExecutionsCountPerMachine) {
  SimFixture first;
  SimFixture second;
  first.Place(0x0000, {0x04, 0x04, 0x14});  // INC A; INC A; DEC A
  first.Step(3);
  EXPECT_EQ(first.machine->OpcodeTable[0x04].executions, 2u);
  EXPECT_EQ(first.machine->OpcodeTable[0x14].executions, 1u);
  EXPECT_EQ(first.machine->currentOpcode, 0x14);
  EXPECT_EQ(second.machine->OpcodeTable[0x04].executions, 0u);
  EXPECT_EQ(InitialOpcodeTable()[0x04].executions, 0u);
}

}  // namespace
