// What a program's command line must answer, checked on the real program in a fresh home
// (RunInFreshHome): help and version on standard output, refusals on standard error with
// status 2, all of them before the program does anything and without writing a file; an
// accepted command line of a window program goes on to start the window system.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("kvtokend", "Usage: kvtokend [OPTION]...\n"));
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/testing/program_run.h"

namespace kv::platform::testing {

struct CommandLineCase {
  enum class Outcome { Help, Version, Refused, Accepted };
  std::vector<std::string> args;
  Outcome outcome;
  std::string text;  // Help: the start of standard output; Version: all of it;
                     // Refused: the start of standard error; Accepted (window programs): unused
};

// --help, -h, --version, an unknown option and an extra argument, for a program named
// `name` whose help starts with `usageStart`. `extra` is an argument the program does not
// take where it stands.
inline std::vector<CommandLineCase> StandardCommandLineCases(const std::string& name, const std::string& usageStart,
                                                             const std::vector<std::string>& extra = {"extra"}) {
  using Outcome = CommandLineCase::Outcome;
  return {
      {{"--help"}, Outcome::Help, usageStart},
      {{"-h"}, Outcome::Help, usageStart},
      {{"--version"}, Outcome::Version, name + " (KV520 developer kit) " + KitVersion() + "\n"},
      {{"--bogus"}, Outcome::Refused, name + ": unknown option '--bogus'\nTry '" + name + " --help' for more information.\n"},
      {extra, Outcome::Refused, name + ": unexpected argument '" + extra.back() + "'\n"},
  };
}

inline void ExpectCommandLineAnswers(const std::string& program, const std::vector<CommandLineCase>& cases) {
  using Outcome = CommandLineCase::Outcome;
  for (const CommandLineCase& c : cases) {
    std::string line = program;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    const ProgramRun run = RunInFreshHome(program, c.args);
    switch (c.outcome) {
      case Outcome::Help:
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out.rfind(c.text, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
        break;
      case Outcome::Version:
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out, c.text);
        EXPECT_EQ(run.err, "");
        break;
      case Outcome::Refused:
        EXPECT_EQ(run.exitStatus, kCommandLineRefused);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.text, 0), 0u) << run.err;
        // One line on what is wrong, then the hint; never the whole help.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        break;
      case Outcome::Accepted:
        EXPECT_TRUE(run.startedWindowSystem) << run.exitStatus << " " << run.err;
        break;
    }
    if (c.outcome != Outcome::Accepted) {
      EXPECT_FALSE(run.startedWindowSystem) << run.err;
    }
    EXPECT_EQ(run.written, std::vector<std::string>{});
  }
}

}  // namespace kv::platform::testing
