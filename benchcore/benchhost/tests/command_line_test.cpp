// benchhost's command line as every program of the kit answers it: help and version on
// standard output, a wrong or incomplete option as one line and a hint to --help on
// standard error (status 2), all of it before the driver is loaded or a file is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/command_line_checks.h"

namespace {

using kv::platform::testing::CommandLineCase;
using Outcome = CommandLineCase::Outcome;

TEST(BenchhostCommandLine, AnswersHelpAndVersionAndRefusesWrongOptionsInOneLine) {
  const std::string usage = "Usage: benchhost [--driver <libbenchcore.so>]";
  const auto refused = [](const std::string& why) {
    return "benchhost: " + why + "\nTry 'benchhost --help' for more information.\n";
  };
  auto cases = kv::platform::testing::StandardCommandLineCases("benchhost", usage, {"script.bhs"});
  const std::vector<CommandLineCase> own = {
      {{"--script"}, Outcome::Refused, refused("option '--script' needs a file")},
      {{"--driver"}, Outcome::Refused, refused("option '--driver' needs a file")},
      {{"--card"}, Outcome::Refused, refused("option '--card' needs an image file")},
      {{"--folder"}, Outcome::Refused, refused("option '--folder' needs a folder of the image")},
      {{"--no-windows", "--options"}, Outcome::Refused, refused("option '--options' needs a text")},
      {{"-windows"}, Outcome::Refused, refused("unknown option '-windows'")},
      // The first thing wrong is named.
      {{"--bogus", "--card"}, Outcome::Refused, refused("unknown option '--bogus'")},
      // Help and version answer whatever else the line holds, and load no driver.
      {{"--card", "missing.kvfs", "--help"}, Outcome::Help, usage},
      {{"--script", "missing.bhs", "--version"}, Outcome::Version, kv::platform::VersionLine("benchhost")},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  kv::platform::testing::ExpectCommandLineAnswers(BENCHHOST_PROGRAM, cases);
}

}  // namespace
