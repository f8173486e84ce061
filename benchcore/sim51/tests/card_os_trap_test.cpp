// The hand-over to the card-OS emulation, through a stub that records what it is asked:
// LCALL to 0xFF00 and above, and ADD A,#data in parameter mode.
#include <gtest/gtest.h>

#include <vector>

#include "sim_fixture.h"

namespace {

// Plays the card OS: 0xFF00 turns parameter mode on, every other reserved call turns it
// off, puts a status into R7 and continues after the call; 0xFF05 continues at the target.
class RecordingTrap : public SimCardOsTrap {
 public:
  struct Call {
    uint16_t target;
    uint16_t next;
    uint8_t a;
  };

  uint16_t ReservedCall(SimMachine& machine, uint16_t target, uint16_t next) override {
    calls.push_back({target, next, machine.Registers().A});
    if (target == 0xFF00) {
      parameterMode = true;
      return next;
    }
    if (target == 0xFF05) return target;
    parameterMode = false;
    machine.Registers().R[7] = 0x42;
    return next;
  }
  bool ParameterMode() const override {
    ++modeQueries;
    return parameterMode;
  }

  std::vector<Call> calls;
  bool parameterMode = false;
  mutable int modeQueries = 0;
};

struct TrapFixture : SimFixture {
  RecordingTrap trap;
  TrapFixture() { machine->SetCardOsTrap(&trap); }
};

TEST(CardOsTrap, ReservedCallsGoToTheTrapWithoutPushing) {
  TrapFixture f;
  f.Place(0x0100, {0x12, 0xFF, 0x22});  // LCALL 0xFF22
  f.record.SP = 0x30;
  f.record.A = 0x66;
  f.Step();
  ASSERT_EQ(f.trap.calls.size(), 1u);
  EXPECT_EQ(f.trap.calls[0].target, 0xFF22);
  EXPECT_EQ(f.trap.calls[0].next, 0x0103);
  EXPECT_EQ(f.trap.calls[0].a, 0x66);  // the call sees the caller's registers
  EXPECT_EQ(f.Pc(), 0x0103);
  EXPECT_EQ(f.record.SP, 0x30);
  EXPECT_EQ(f.record.R[7], 0x42);
  EXPECT_EQ(f.machine->DATA[0x07], 0x42);  // the call's register change reaches the mirror
}

TEST(CardOsTrap, TrapChoosesWhereExecutionContinues) {
  TrapFixture f;
  f.Place(0x0100, {0x12, 0xFF, 0x05});  // LCALL 0xFF05
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFF05);
  EXPECT_EQ(f.record.SP, 0);
}

TEST(CardOsTrap, CallsBelowFF00AndAcallStayOrdinary) {
  TrapFixture f;
  f.Place(0x0100, {0x12, 0xFE, 0xFF});  // LCALL 0xFEFF
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFEFF);
  EXPECT_EQ(f.record.SP, 2);
  f.Place(0xFF80, {0xF1, 0x10});  // ACALL into page 7 of the last block: 0xFF10
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFF10);
  EXPECT_EQ(f.record.SP, 4);
  EXPECT_TRUE(f.trap.calls.empty());
}

TEST(CardOsTrap, ParameterModeStoresAIntoSlots) {
  TrapFixture f;
  // LCALL FF00; MOV A,#22; ADD A,#0; MOV A,#33; ADD A,#5; LCALL FF22; ADD A,#1
  f.Place(0x0100, {0x12, 0xFF, 0x00, 0x74, 0x22, 0x24, 0x00, 0x74, 0x33, 0x24, 0x05,
                   0x12, 0xFF, 0x22, 0x24, 0x01});
  f.record.PSW = PSW_CY;
  f.Step(5);
  EXPECT_EQ(f.machine->ParamSlots[0], 0x22);
  EXPECT_EQ(f.machine->ParamSlots[5], 0x33);
  EXPECT_EQ(f.record.A, 0x33);  // no register and no flag changed by the stores
  EXPECT_EQ(f.record.PSW, PSW_CY);
  EXPECT_EQ(f.Pc(), 0x010B);
  f.Step(2);  // the call ends parameter mode: the ADD adds again
  EXPECT_EQ(f.record.A, 0x34);
  EXPECT_EQ(f.record.PSW & PSW_CY, 0);
  EXPECT_EQ(f.machine->ParamSlots[1], 0);
  EXPECT_EQ(f.machine->OpcodeTable[0x24].executions, 3u);
}

TEST(CardOsTrap, OtherAddOpcodesIgnoreParameterMode) {
  TrapFixture f;
  f.trap.parameterMode = true;
  f.Place(0x0100, {0x25, 0x30, 0x28, 0x34, 0x02});  // ADD A,0x30; ADD A,R0; ADDC A,#2
  f.machine->DATA[0x30] = 1;
  f.record.R[0] = 2;
  f.Step(3);
  EXPECT_EQ(f.record.A, 5);
  EXPECT_EQ(f.trap.modeQueries, 0);
}

TEST(CardOsTrap, WithoutTrapReservedRangeIsPlainCode) {
  SimFixture f;
  f.Place(0x0100, {0x12, 0xFF, 0x00, 0x24, 0x05});  // LCALL FF00
  f.Step();
  EXPECT_EQ(f.Pc(), 0xFF00);
  EXPECT_EQ(f.record.SP, 2);
  EXPECT_EQ(f.machine->CallStack[0], 0x03);
  EXPECT_EQ(f.machine->CallStack[1], 0x01);
  f.Place(0x0103, {0x24, 0x05});
  f.Step();
  EXPECT_EQ(f.record.A, 5);
}

}  // namespace
