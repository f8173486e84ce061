// What a window program's command line must answer, checked on the real program in a
// fresh home (RunInFreshHome): help and version on standard output, refusals on standard
// error with status 2, all of them before any window and without writing a file; an
// accepted command line goes on to start the window system.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n"));
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/program_command_line.h"
#include "ui/testing/program_run.h"

namespace kv::ui::testing {

struct CommandLineCase {
  enum class Outcome { Help, Version, Refused, Accepted };
  std::vector<std::string> args;
  Outcome outcome;
  std::string text;  // Help: the start of standard output; Version: all of it;
                     // Refused: the start of standard error; Accepted: unused
};

// --help, -h, --version, an unknown option, an extra argument and an unknown option after
// the toolkit's own -platform option, for a program named `name` whose help starts with
// `usageStart`. `extra` is an argument the program does not take where it stands.
inline std::vector<CommandLineCase> StandardCommandLineCases(const std::string& name, const std::string& usageStart,
                                                             const std::vector<std::string>& extra = {"extra"}) {
  using Outcome = CommandLineCase::Outcome;
  std::vector<CommandLineCase> cases = {
      {{"--help"}, Outcome::Help, usageStart},
      {{"-h"}, Outcome::Help, usageStart},
      {{"--version"}, Outcome::Version, name + " (KV520 developer kit) " + KitVersion() + "\n"},
      {{"--bogus"}, Outcome::Refused, name + ": unknown option '--bogus'\n"},
      {{"-platform", "offscreen", "--bogus"}, Outcome::Refused, name + ": unknown option '--bogus'\n"},
      {extra, Outcome::Refused, name + ": unexpected argument '" + extra.back() + "'\n"},
  };
  return cases;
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
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.text, 0), 0u) << run.err;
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

}  // namespace kv::ui::testing
