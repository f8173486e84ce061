// Registers and their mirrors in DATA: a register the IDE or the instruction changed wins
// and is copied to its mirror; an unchanged register is reloaded from its mirror; B is
// copied one way; SP has no mirror; the record's other bytes pass through.
#include <gtest/gtest.h>

#include <cstddef>

#include "sim_fixture.h"

namespace {

struct Mirror {
  const char* name;
  uint8_t address;
  size_t offset;  // of the register in RegisterRecord
};

void PrintTo(const Mirror& mirror, std::ostream* os) { *os << mirror.name; }

class MirrorTest : public ::testing::TestWithParam<Mirror> {};

uint8_t& Field(RegisterRecord& r, size_t offset) { return reinterpret_cast<uint8_t*>(&r)[offset]; }

TEST_P(MirrorTest, DirectWriteReachesRegister) {
  const Mirror& mirror = GetParam();
  SimFixture f;
  f.Place(0x0100, {0x75, mirror.address, 0x5A});  // MOV mirror,#0x5A
  f.Step();
  EXPECT_EQ(Field(f.record, mirror.offset), 0x5A);
  EXPECT_EQ(f.machine->DATA[mirror.address], 0x5A);
}

TEST_P(MirrorTest, RegisterChangedByHostReachesMirror) {
  const Mirror& mirror = GetParam();
  SimFixture f;
  f.Place(0x0100, {0x00, 0x00});
  f.Step();
  Field(f.record, mirror.offset) = 0x3C;
  f.Step();
  EXPECT_EQ(f.machine->DATA[mirror.address], 0x3C);
  EXPECT_EQ(Field(f.record, mirror.offset), 0x3C);
}

TEST_P(MirrorTest, RegisterChangedByHostWinsOverMirrorWrittenByInstruction) {
  const Mirror& mirror = GetParam();
  SimFixture f;
  f.Place(0x0100, {0x75, mirror.address, 0x11});  // MOV mirror,#0x11
  Field(f.record, mirror.offset) = 0x22;
  f.Step();
  EXPECT_EQ(Field(f.record, mirror.offset), 0x22);
  EXPECT_EQ(f.machine->DATA[mirror.address], 0x22);
}

INSTANTIATE_TEST_SUITE_P(
    Sim51, MirrorTest,
    ::testing::Values(Mirror{"A", 0xE0, offsetof(RegisterRecord, A)},
                      Mirror{"PSW", 0xD0, offsetof(RegisterRecord, PSW)},
                      Mirror{"DPL", 0x82, offsetof(RegisterRecord, DPL)},
                      Mirror{"DPH", 0x83, offsetof(RegisterRecord, DPH)},
                      Mirror{"R0", 0x00, 0}, Mirror{"R1", 0x01, 1}, Mirror{"R2", 0x02, 2},
                      Mirror{"R3", 0x03, 3}, Mirror{"R4", 0x04, 4}, Mirror{"R5", 0x05, 5},
                      Mirror{"R6", 0x06, 6}, Mirror{"R7", 0x07, 7}),
    [](const ::testing::TestParamInfo<Mirror>& info) { return std::string(info.param.name); });

TEST(Mirrors, BitWriteToPswSetsCarry) {
  SimFixture f;
  f.Place(0x0100, {0xD2, 0xD7});  // SETB 0xD7 (CY through the PSW byte)
  f.Step();
  EXPECT_EQ(f.record.PSW, PSW_CY);
}

TEST(Mirrors, BIsCopiedOneWayFromItsSfrByte) {
  SimFixture f;
  f.Place(0x0100, {0x75, 0xF0, 0x05, 0x00});  // MOV B,#5; NOP
  f.Step();
  EXPECT_EQ(f.record.B, 5);
  f.record.B = 9;  // the IDE's change of B alone does not reach DATA 0xF0
  f.Step();
  EXPECT_EQ(f.record.B, 5);
  EXPECT_EQ(f.machine->DATA[0xF0], 5);
}

TEST(Mirrors, SpHasNoMirror) {
  SimFixture f;
  f.Place(0x0100, {0x75, 0x81, 0x40, 0x00});  // MOV 0x81,#40; NOP
  f.record.SP = 0x07;
  f.Step();
  EXPECT_EQ(f.record.SP, 0x07);
  f.record.SP = 0x20;
  f.Step();
  EXPECT_EQ(f.machine->DATA[0x81], 0x40);
  EXPECT_EQ(f.record.SP, 0x20);
}

TEST(Mirrors, UnusedRecordBytesPassThrough) {
  SimFixture f;
  f.Place(0x0100, {0x74, 0x01, 0x04, 0x04});  // MOV A,#1; INC A; INC A
  for (uint8_t i = 0; i < 8; ++i) f.record.reserved0[i] = static_cast<uint8_t>(0xA0 + i);
  for (uint8_t i = 0; i < 16; ++i) f.record.reserved1[i] = static_cast<uint8_t>(0xC0 + i);
  f.Step(3);
  for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(f.record.reserved0[i], 0xA0 + i);
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(f.record.reserved1[i], 0xC0 + i);
  EXPECT_EQ(f.record.A, 3);
}

TEST(Mirrors, ExchangeWithRegisterMirrorMovesValueBothWays) {
  SimFixture f;
  f.Place(0x0100, {0x74, 0x99, 0x78, 0x11, 0xC5, 0x00});  // MOV A,#99; MOV R0,#11; XCH A,0x00
  f.Step(3);
  EXPECT_EQ(f.record.A, 0x11);
  EXPECT_EQ(f.record.R[0], 0x99);
  EXPECT_EQ(f.machine->DATA[0x00], 0x99);
  EXPECT_EQ(f.machine->DATA[0xE0], 0x11);
}

}  // namespace
