// What a window program's command line must answer: the answers of every program of the
// kit (platform/testing/command_line_checks.h), the toolkit's own options set apart, a
// start without a display, and a start on one.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n"));
//   ExpectNoDisplayAnswer(PROGRAM, "sysprobe");
//   ExpectStartsOnADisplayThatIsThere(PROGRAM);
#pragma once

#include "platform/testing/command_line_checks.h"
#include "ui/program_command_line.h"
#include "ui/testing/x_displays.h"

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

// Started where there is no display: none named (a terminal without a desktop), or one
// named where nothing answers (a stale DISPLAY, the one an ssh login forwarded, a Wayland
// session that has ended). One line on standard error that names the variable and says
// what to set, an exit status (not a signal: Qt's own failure aborts) and nothing written;
// --help still answers.
inline void ExpectNoDisplayAnswer(const std::string& program, const std::string& name) {
  using kv::platform::testing::RunInFreshHome;
  using kv::platform::testing::RunPlatform;
  const std::string unused = UnusedXDisplayName();
  const RefusingXDisplay forwarded;
  ASSERT_FALSE(forwarded.Name().empty()) << "the system gave a TCP port below 6000";
  struct Case {
    kv::platform::testing::RunVariables variables;
    std::string problem;  // the start of what the line says is wrong
  };
  const Case cases[] = {
      {{}, "DISPLAY is not set ("},
      {{{"DISPLAY", unused}}, "DISPLAY=" + unused + " points to no display"},
      {{{"DISPLAY", forwarded.Name() + ".0"}}, "DISPLAY=" + forwarded.Name() + ".0 points to no display"},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", unused}}, "DISPLAY=" + unused + " points to no display"},
      // The run's XDG_RUNTIME_DIR holds no socket (and under a long TMPDIR its path is too
      // long for one).
      {{{"WAYLAND_DISPLAY", "wayland-9"}}, "WAYLAND_DISPLAY=wayland-9 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(program + " with " + ::testing::PrintToString(c.variables));
    const kv::platform::testing::ProgramRun run = RunInFreshHome(program, {}, RunPlatform::Unset, c.variables);
    EXPECT_EQ(run.exitStatus, kv::ui::kNoDisplayStatus) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(name + ": no display to show windows on: " + c.problem, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << run.err;
    EXPECT_EQ(run.written, std::vector<std::string>{});
  }
  // Help needs no display.
  const kv::platform::testing::ProgramRun help = RunInFreshHome(program, {"--help"}, RunPlatform::Unset);
  EXPECT_EQ(help.exitStatus, 0) << help.err;
  EXPECT_EQ(help.err, "");
}

// Started on an X display that is there (one of the test's own): the program shows its
// window, and is then ended. Skipped where Xvfb cannot be run.
inline void ExpectStartsOnADisplayThatIsThere(const std::string& program) {
  PrivateXServer server;
  if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
  const kv::platform::testing::ProgramRun run =
      kv::platform::testing::RunInFreshHome(program, {}, kv::platform::testing::RunPlatform::Unset,
                                            {{"DISPLAY", server.Name()}}, [&] { return server.ShowsAWindow(); });
  EXPECT_TRUE(run.stopped) << "no window shown on " << server.Name() << "; exit status " << run.exitStatus << ", "
                           << run.err;
}

}  // namespace kv::ui::testing
