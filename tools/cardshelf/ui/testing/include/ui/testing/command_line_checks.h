// What a window program's command line must answer: the answers of every program of the
// kit (platform/testing/command_line_checks.h), the toolkit's own options set apart, a
// start without a display, and a start on one.
//
//   ExpectCommandLineAnswers(PROGRAM, StandardCommandLineCases("sysprobe", "Usage: sysprobe [OPTION]...\n"));
//   ExpectNoDisplayAnswer(PROGRAM, "sysprobe");
//   ExpectStartsOnADisplayThatIsThere(PROGRAM);
#pragma once

#include <cstdlib>

#include "platform/testing/command_line_checks.h"
#include "ui/program_command_line.h"
#include "ui/testing/wayland_sockets.h"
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

// Started where there is no display: none named (a terminal without a desktop), one named
// where nothing answers (a stale DISPLAY, the one an ssh login forwarded), one that refuses
// the program (no authority for it), or a Wayland session that Qt has no plugin for (its
// Wayland socket answers, the X display does not). One line on standard error that names
// the variable and says what to set, an exit status (not a signal: Qt's own failure
// aborts) and nothing written; --help still answers.
inline void ExpectNoDisplayAnswer(const std::string& program, const std::string& name) {
  using kv::platform::testing::RunInFreshHome;
  using kv::platform::testing::RunPlatform;
  const std::string unused = UnusedXDisplayName();
  const RefusingXDisplay forwarded;
  ASSERT_FALSE(forwarded.Name().empty()) << "the system gave a TCP port below 6000";
  const WaylandSockets wayland;
  struct Case {
    kv::platform::testing::RunVariables variables;
    std::string problem;  // the start of what the line says is wrong
  };
  std::vector<Case> cases = {
      {{}, "DISPLAY is not set ("},
      {{{"DISPLAY", unused}}, "DISPLAY=" + unused + " points to no display"},
      {{{"DISPLAY", forwarded.Name() + ".0"}}, "DISPLAY=" + forwarded.Name() + ".0 points to no display"},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", unused}}, "DISPLAY=" + unused + " points to no display"},
      {{{"QT_QPA_PLATFORM", "kv-no-such-platform"}}, "QT_QPA_PLATFORM=kv-no-such-platform names no platform"},
  };
  std::string leftOut;  // cases this machine cannot set up
  if (!QtPlatformPlugins([](const char* variable) { return std::getenv(variable); }, {}).contains("wayland")) {
    cases.push_back({{{"WAYLAND_DISPLAY", "wayland-live"}, {"XDG_RUNTIME_DIR", wayland.Folder()}, {"DISPLAY", unused}},
                     "DISPLAY=" + unused + " points to no display that accepts a connection, and Qt has no Wayland "
                     "platform plugin for WAYLAND_DISPLAY=wayland-live ("});
    cases.push_back({{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", wayland.Folder() + "/wayland-live"}},
                     "DISPLAY is not set, and Qt has no Wayland platform plugin for WAYLAND_DISPLAY="});
  } else {
    leftOut += "Qt has a Wayland plugin here, so a Wayland display without one cannot be played; ";
  }
  PrivateXServer refusing(PrivateXServer::Access::CookieOnly);
  if (refusing.Unavailable().empty()) {
    cases.push_back({{{"DISPLAY", refusing.Name()}, {"XAUTHORITY", "/nonexistent"}},
                     "DISPLAY=" + refusing.Name() + " points to a display that refused the connection ("});
  } else {
    leftOut += "no X server that refuses connections: " + refusing.Unavailable();
  }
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
  if (!leftOut.empty()) GTEST_SKIP() << leftOut;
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
