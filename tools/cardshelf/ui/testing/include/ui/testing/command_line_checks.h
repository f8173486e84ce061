// What a window program's command line must answer: the answers of every program of the
// kit (platform/testing/command_line_checks.h), the toolkit's own options set apart, and a
// start without a display.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n"));
//   ExpectNoDisplayAnswer(PROGRAM, "sysprobe");
#pragma once

#include "platform/testing/command_line_checks.h"
#include "ui/program_command_line.h"

namespace kv::ui::testing {

using kv::platform::testing::CommandLineCase;
using kv::platform::testing::ExpectCommandLineAnswers;

// The kit's standard cases, and an unknown option after the toolkit's own -platform
// option, which is refused all the same.
inline std::vector<CommandLineCase> StandardCommandLineCases(const std::string& name, const std::string& usageStart,
                                                             const std::vector<std::string>& extra = {"extra"}) {
  std::vector<CommandLineCase> cases = kv::platform::testing::StandardCommandLineCases(name, usageStart, extra);
  cases.push_back({{"-platform", "offscreen", "--bogus"},
                   CommandLineCase::Outcome::Refused,
                   name + ": unknown option '--bogus'\n"});
  return cases;
}

// Started where there is no display and no Qt platform is named (a terminal without a
// desktop): one line on standard error that says what to set, an exit status (not a
// signal: Qt's own failure aborts) and nothing written; --help still answers.
inline void ExpectNoDisplayAnswer(const std::string& program, const std::string& name) {
  SCOPED_TRACE(program + " without a display");
  const kv::platform::testing::ProgramRun run =
      kv::platform::testing::RunInFreshHome(program, {}, kv::platform::testing::RunPlatform::Unset);
  EXPECT_EQ(run.exitStatus, kv::ui::kNoDisplayStatus) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(name + ": no display", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("DISPLAY is not set"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << run.err;
  EXPECT_EQ(run.written, std::vector<std::string>{});
  // Help needs no display.
  const kv::platform::testing::ProgramRun help =
      kv::platform::testing::RunInFreshHome(program, {"--help"}, kv::platform::testing::RunPlatform::Unset);
  EXPECT_EQ(help.exitStatus, 0) << help.err;
  EXPECT_EQ(help.err, "");
}

}  // namespace kv::ui::testing
