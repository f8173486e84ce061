// A hand-written program that runs every opcode: up to its checkpoint it must agree with
// s51; after it the card-OS hand-overs go to a recording stub, and the program ends on the
// reserved opcode, after which every row of the instruction table has run.
#include <gtest/gtest.h>

#include <vector>

#include "reference_compare.h"

namespace {

using namespace sim51test;

class StubCardOs : public SimCardOsTrap {
 public:
  uint16_t ReservedCall(SimMachine&, uint16_t target, uint16_t next) override {
    targets.push_back(target);
    parameterMode = target == 0xFF00;
    return next;
  }
  bool ParameterMode() const override { return parameterMode; }

  std::vector<uint16_t> targets;
  bool parameterMode = false;
};

constexpr uint8_t kLogArea = 0x30;  // the program logs A and PSW pairs from here
constexpr uint8_t kStackBase = 0x60;

TEST(AllOpcodes, AgreesWithS51AtTheCheckpoint) {
  const uint16_t check = RequireSymbol("all_opcodes", "kv_check");
  auto machine = LoadProgram("all_opcodes");
  ASSERT_FALSE(HasFailure());
  RegisterRecord record{};
  const uint64_t steps = RunTo(*machine, record, check, 100'000);
  ASSERT_EQ(record.PC & 0xFFFF, check);

  const S51State reference = RunS51(KV_S51_PATH, ProgramPath("all_opcodes", ".ihx"), check);
  ASSERT_EQ(reference.error, "");
  EXPECT_EQ(steps, reference.instructions);
  ExpectSameAsReference(*machine, record, reference, kStackBase);
  // The log holds the intermediate results; a log left empty would compare trivially.
  int logged = 0;
  for (unsigned a = kLogArea; a < kStackBase; ++a) logged += machine->DATA[a] != 0;
  EXPECT_GT(logged, 20);
}

TEST(AllOpcodes, EveryOpcodeRunsAndIsCounted) {
  const uint16_t done = RequireSymbol("all_opcodes", "kv_done");
  auto machine = LoadProgram("all_opcodes");
  ASSERT_FALSE(HasFailure());
  StubCardOs cardOs;
  machine->SetCardOsTrap(&cardOs);
  RegisterRecord record{};
  const uint64_t steps = RunTo(*machine, record, done, 100'000);
  ASSERT_EQ(record.PC & 0xFFFF, done);
  machine->SimStep(record);  // the reserved opcode: PC stays
  machine->SimStep(record);
  EXPECT_EQ(record.PC & 0xFFFF, done);

  std::vector<int> missing;
  for (int op = 0; op < 256; ++op) {
    if (machine->OpcodeTable[op].executions == 0) missing.push_back(op);
  }
  EXPECT_TRUE(missing.empty()) << "opcodes never executed: " << ::testing::PrintToString(missing);
  EXPECT_EQ(TotalExecutions(*machine), steps + 2);
  EXPECT_EQ(machine->OpcodeTable[0xA5].executions, 2u);
  EXPECT_EQ(machine->OpcodeTable[0x11].executions, 1u);  // each ACALL page once
  EXPECT_EQ(machine->OpcodeTable[0xE1].executions, 1u);  // each AJMP page once

  EXPECT_EQ(cardOs.targets, (std::vector<uint16_t>{0xFF00, 0xFF22}));
  EXPECT_EQ(machine->ParamSlots[0], 0x22);
  EXPECT_EQ(machine->ParamSlots[5], 0x33);
  EXPECT_EQ(record.A, 0x34);  // the ADD after the call adds again
}

}  // namespace
