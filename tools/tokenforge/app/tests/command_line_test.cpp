// Tokenforge's command line: help and version answer, anything else is refused, all of it
// before a window opens or a file is written; a plain start goes on to its window.
#include <gtest/gtest.h>

#include "ui/testing/command_line_checks.h"

namespace kv::tokenforge {
namespace {

using kv::ui::testing::CommandLineCase;

TEST(TokenforgeCommandLine, AnswersHelpAndVersionAndRefusesTheRestBeforeAnyWindow) {
  auto cases = kv::ui::testing::StandardCommandLineCases("tokenforge", "Usage: tokenforge [OPTION]...\n");
  cases.push_back({{}, CommandLineCase::Outcome::Accepted, ""});
  kv::ui::testing::ExpectCommandLineAnswers(TOKENFORGE_PROGRAM, cases);
}

TEST(TokenforgeCommandLine, WithoutADisplaySaysWhatToSetInOneLine) {
  kv::ui::testing::ExpectNoDisplayAnswer(TOKENFORGE_PROGRAM, "tokenforge");
}

TEST(TokenforgeCommandLine, StartsOnADisplayThatIsThere) {
  kv::ui::testing::ExpectStartsOnADisplayThatIsThere(TOKENFORGE_PROGRAM);
}

}  // namespace
}  // namespace kv::tokenforge
