// Cardshelf's command line: help and version answer, unknown options and a second image
// are refused, all of it before a window opens and before the image type is registered
// in the user's folders; one image, also one whose name starts with "-" after "--", and
// Qt's own options go on to the window.
#include <gtest/gtest.h>

#include "ui/testing/command_line_checks.h"

namespace kv::cardshelf {
namespace {

using Outcome = kv::ui::testing::CommandLineCase::Outcome;

TEST(CardshelfCommandLine, AnswersHelpAndVersionAndRefusesTheRestBeforeAnyWindow) {
  auto cases = kv::ui::testing::StandardCommandLineCases("cardshelf", "Usage: cardshelf [OPTION]... [IMAGE]\n",
                                                         {"first.kvfs", "second.kvfs"});
  cases.insert(cases.end(), {
                                {{"-image.kvfs"}, Outcome::Refused, "cardshelf: unknown option '-image.kvfs'\n"},
                                {{"--", "--help"}, Outcome::Accepted, ""},
                                {{"--", "-image.kvfs"}, Outcome::Accepted, ""},
                                {{"image.kvfs"}, Outcome::Accepted, ""},
                                {{}, Outcome::Accepted, ""},
                                {{"-style", "Fusion", "image.kvfs"}, Outcome::Accepted, ""},
                            });
  kv::ui::testing::ExpectCommandLineAnswers(CARDSHELF_PROGRAM, cases);
}

TEST(CardshelfCommandLine, WithoutADisplaySaysWhatToSetInOneLine) {
  kv::ui::testing::ExpectNoDisplayAnswer(CARDSHELF_PROGRAM, "cardshelf");
}

TEST(CardshelfCommandLine, StartsOnADisplayThatIsThere) {
  kv::ui::testing::ExpectStartsOnADisplayThatIsThere(CARDSHELF_PROGRAM);
}

}  // namespace
}  // namespace kv::cardshelf
