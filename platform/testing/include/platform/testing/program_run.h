// Running one of the kit's programs as a person starts it from a terminal, in a home of
// its own that starts empty, to see what its command line does: what it prints, its exit
// status, whether a window program went on to start the window system, and every file it
// left in that home.
//
//   const auto run = kv::platform::testing::RunInFreshHome(TOKENFORGE_PROGRAM, {"--help"});
//   EXPECT_EQ(run.exitStatus, 0);
//   EXPECT_TRUE(run.written.empty());
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv::platform::testing {

struct ProgramRun {
  int exitStatus = -1;               // the exit code, 128 + a signal, or -1 (not started, or killed)
  std::string out;                   // standard output
  std::string err;                   // standard error
  std::vector<std::string> written;  // files and folders left in the home, relative to it
  bool startedWindowSystem = false;  // the program got as far as starting its window system
                                     // (it named the missing platform of RunPlatform::Missing)
  bool stopped = false;              // still running when `stopWhen` held, and ended then
};

// The window system a run finds. There is no display (DISPLAY and WAYLAND_DISPLAY are not
// set) unless the run's variables name one.
enum class RunPlatform {
  // QT_QPA_PLATFORM names a platform that does not exist, so a program that starts its
  // window system ends there at once (its display check finds no such platform in Qt)
  // instead of showing a window.
  Missing,
  // QT_QPA_PLATFORM is not set either: a terminal without a desktop, such as an ssh login.
  Unset,
};

// Variables set in a run's environment over the fresh home's (a display, for one).
using RunVariables = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with `args`. HOME, the XDG folders and the kit's registry file point
// into a new empty folder. `stopWhen`, when given, is asked while the program runs (a
// window program that is to be seen to start and then ended): once it holds, the program
// is killed. A program still running after a minute is killed.
ProgramRun RunInFreshHome(const std::string& program, const std::vector<std::string>& args,
                          RunPlatform platform = RunPlatform::Missing, const RunVariables& variables = {},
                          const std::function<bool()>& stopWhen = {});

}  // namespace kv::platform::testing
