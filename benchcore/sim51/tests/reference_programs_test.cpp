// SDCC-built C programs run to their final loop here and in ucsim's s51; both must end in
// the same state and have executed the same number of instructions.
#include <gtest/gtest.h>

#include <string>

#include "reference_compare.h"

namespace {

using namespace sim51test;

class ReferenceProgramTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceProgramTest, EndsInTheSameStateAsS51) {
  const std::string name = GetParam();
  const uint16_t done = RequireSymbol(name, "kv_done");
  const uint16_t stackStart = RequireSymbol(name, "__start__stack");
  auto machine = LoadProgram(name);
  ASSERT_FALSE(HasFailure());

  RegisterRecord record{};
  const uint64_t steps = RunTo(*machine, record, done, 50'000'000);
  ASSERT_EQ(record.PC & 0xFFFF, done) << "did not reach the final loop in " << steps << " steps";
  EXPECT_EQ(TotalExecutions(*machine), steps);

  const S51State reference = RunS51(KV_S51_PATH, ProgramPath(name, ".ihx"), done);
  ASSERT_EQ(reference.error, "");
  EXPECT_EQ(steps, reference.instructions);
  // The reference keeps its stack in internal RAM from __start__stack on; ours does not.
  ExpectSameAsReference(*machine, record, reference, stackStart);
}

INSTANTIATE_TEST_SUITE_P(Sim51, ReferenceProgramTest,
                         ::testing::Values("arithmetic", "math32", "bits", "tables", "switches",
                                           "recursion", "bcd"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
