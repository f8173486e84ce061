// What a window program's command line must answer: the answers of every program of the
// kit (platform/testing/command_line_checks.h), and the toolkit's own options set apart.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n"));
#pragma once

#include "platform/testing/command_line_checks.h"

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

}  // namespace kv::ui::testing
