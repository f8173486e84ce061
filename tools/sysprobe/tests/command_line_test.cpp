// Sysprobe's command line: help and version answer, anything else is refused, all of it
// before a window opens or a file is written; a plain start goes on to its window.
#include <gtest/gtest.h>

#include "ui/testing/command_line_checks.h"

namespace kv::sysprobe {
namespace {

using kv::ui::testing::CommandLineCase;

TEST(SysprobeCommandLine, AnswersHelpAndVersionAndRefusesTheRestBeforeAnyWindow) {
  auto cases = kv::ui::testing::StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n");
  cases.push_back({{}, CommandLineCase::Outcome::Accepted, ""});
  kv::ui::testing::ExpectCommandLineAnswers(SYSPROBE_PROGRAM, cases);
}

TEST(SysprobeCommandLine, WithoutADisplaySaysWhatToSetInOneLine) {
  kv::ui::testing::ExpectNoDisplayAnswer(SYSPROBE_PROGRAM, "sysprobe");
}

TEST(SysprobeCommandLine, StartsOnADisplayThatIsThere) {
  kv::ui::testing::ExpectStartsOnADisplayThatIsThere(SYSPROBE_PROGRAM);
}

}  // namespace
}  // namespace kv::sysprobe
