// Projgen's command line: help and version answer, anything else is refused, all of it
// before a window opens or a file is written; a plain start goes on to its window.
#include <gtest/gtest.h>

#include "ui/testing/command_line_checks.h"

namespace kv::projgen {
namespace {

using kv::ui::testing::CommandLineCase;

TEST(ProjgenCommandLine, AnswersHelpAndVersionAndRefusesTheRestBeforeAnyWindow) {
  auto cases = kv::ui::testing::StandardCommandLineCases("projgen", "Usage: projgen [OPTION]...\n");
  cases.push_back({{}, CommandLineCase::Outcome::Accepted, ""});
  kv::ui::testing::ExpectCommandLineAnswers(PROJGEN_PROGRAM, cases);
}

TEST(ProjgenCommandLine, WithoutADisplaySaysWhatToSetInOneLine) {
  kv::ui::testing::ExpectNoDisplayAnswer(PROJGEN_PROGRAM, "projgen");
}

TEST(ProjgenCommandLine, StartsOnADisplayThatIsThere) {
  kv::ui::testing::ExpectStartsOnADisplayThatIsThere(PROJGEN_PROGRAM);
}

}  // namespace
}  // namespace kv::projgen
