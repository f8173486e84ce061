// The kvtokend program: its command line, start-up messages, refusal of a second daemon, clean
// stop on SIGTERM, state that survives a restart, and clear errors for bad state and keys.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <tuple>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "emulator/token_hardware.h"
#include "platform/file_lock.h"
#include "platform/hid_emulated.h"
#include "platform/testing/command_line_checks.h"

namespace {

using kv::emulator::testing::TokenDaemon;
namespace fs = std::filesystem;

// Runs kvtokend with `args` to its end, after the shell commands of `before`; returns the
// exit code and its output.
std::pair<int, std::string> RunToEnd(const std::string& args, const std::string& before = "") {
  const std::string command = before + TokenDaemon::ProgramPath().string() + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Kvtokend, PrintsItsSocketsAndStopsCleanlyOnSigterm) {
  TokenDaemon daemon(2);
  for (const auto& path : daemon.SocketPaths()) EXPECT_TRUE(fs::exists(path));
  const int status = daemon.Stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string out = daemon.Output();
  EXPECT_NE(out.find("token 0 at " + daemon.SocketPaths()[0].string()), std::string::npos) << out;
  EXPECT_NE(out.find("token 1 at " + daemon.SocketPaths()[1].string()), std::string::npos) << out;
  EXPECT_NE(out.find("kvtokend: stopped"), std::string::npos) << out;
  for (const auto& path : daemon.SocketPaths()) EXPECT_FALSE(fs::exists(path));
}

// A runtime folder deep in a long $TMPDIR, where the sockets' paths are longer than a
// socket address holds: the tokens are served and open there all the same.
TEST(Kvtokend, ServesTokensWhereTheSocketPathsAreLongerThanAnAddressHolds) {
  kv::platform::testing::TempDir temp;
  // The daemon's sockets lie 35 bytes below the folder: beyond an address (108 bytes), yet
  // within a device path (288 bytes), where the fixture keeps them.
  const size_t length = std::max<size_t>(temp.Path().string().size() + 2, 120);
  if (length + 35 > 288) GTEST_SKIP() << "$TMPDIR lies deeper than a device path leaves room for this folder";
  const fs::path deep = kv::platform::testing::PathOfLength(temp.Path(), length, "t");
  fs::create_directory(deep);
  const kv::platform::testing::ScopedEnv tmpdir("TMPDIR", deep.string());
  TokenDaemon daemon(2);
  ASSERT_GT(daemon.SocketPaths()[0].string().size(), sizeof sockaddr_un::sun_path);
  kv::platform::EmulatedTokenBackend backend(daemon.RuntimeDir());
  const auto listed = backend.ListInterfaces();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  for (const std::string& path : *listed) {
    const auto opened = backend.Open(path);
    ASSERT_TRUE(opened.device) << path << ": " << static_cast<int>(opened.error);
    EXPECT_EQ(opened.device->GetAttributes()->productId, 0x0520);
  }
  EXPECT_EQ(daemon.Stop(), 0);
  for (const auto& path : daemon.SocketPaths()) EXPECT_FALSE(fs::exists(path));
}

TEST(Kvtokend, StateSurvivesARestart) {
  TokenDaemon daemon(2);
  const auto file0 = daemon.StateDir() / "token-0" / kv::emulator::kHardwareFileName;
  const auto file1 = daemon.StateDir() / "token-1" / kv::emulator::kHardwareFileName;
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string first0 = read(file0), first1 = read(file1);
  ASSERT_FALSE(first0.empty());
  EXPECT_NE(first0, first1);  // each token has its own serial number
  daemon.Stop();
  daemon.Start();
  EXPECT_EQ(read(file0), first0);
  EXPECT_EQ(read(file1), first1);
}

TEST(Kvtokend, ASecondDaemonOnTheSameFoldersIsRefused) {
  TokenDaemon daemon(1);
  auto [code, output] = RunToEnd("--state-dir " + daemon.StateDir().string() + " --runtime-dir " +
                                 daemon.RuntimeDir().string());
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("another kvtokend already uses"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(daemon.SocketPaths()[0]));  // the first one's socket stays
}

// A process of another user that reaches a token's socket is hung up on without a hello.
// Needs root, which can open the folder to others and connect as another user.
TEST(Kvtokend, HangsUpOnProcessesOfOtherUsers) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to play another user";
  TokenDaemon daemon(1);
  fs::permissions(daemon.Folder(), fs::perms::all);
  fs::permissions(daemon.RuntimeDir(), fs::perms::all);
  fs::permissions(daemon.SocketPaths()[0], fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    const kv::platform::SocketAddress address(daemon.SocketPaths()[0]);
    if (::connect(fd, address.Get(), address.Size()) != 0) ::_exit(11);
    char buffer[64];
    ::_exit(::recv(fd, buffer, sizeof buffer, 0) == 0 ? 0 : 12);  // end of file, no hello
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The command line as every program of the kit answers it: help and version on standard
// output, a refused option or value as one line and a hint to --help on standard error
// (status 2), before anything is written.
TEST(Kvtokend, CommandLineIsAnsweredAsByEveryProgramOfTheKit) {
  using kv::platform::testing::CommandLineCase;
  using Outcome = CommandLineCase::Outcome;
  const std::string usage = "Usage: kvtokend [OPTION]...\n";
  const auto refused = [](const std::string& why) {
    return "kvtokend: " + why + "\nTry 'kvtokend --help' for more information.\n";
  };
  // A value missing and a value refused are worded alike.
  const std::string tokens = "option '--tokens' needs a number from 1 to 128";
  const std::string budget = "option '--program-budget' needs a number of instructions from 1 to 10^15";
  const std::string failure = "option '--fail-command' needs INS:N:SW, e.g. d6:40:65e0";
  const std::string diagnostics = "--fail-command and --command-log need --diagnostics";
  auto cases = kv::platform::testing::StandardCommandLineCases("kvtokend", usage);
  const std::vector<CommandLineCase> own = {
      {{"--tokens"}, Outcome::Refused, refused(tokens)},
      {{"--diagnostics", "--state-dir"}, Outcome::Refused, refused("option '--state-dir' needs a folder")},
      {{"--key-file"}, Outcome::Refused, refused("option '--key-file' needs a file")},
      {{"--tokens", "x"}, Outcome::Refused, refused(tokens)},
      {{"--tokens", "0"}, Outcome::Refused, refused(tokens)},
      {{"--tokens", "129"}, Outcome::Refused, refused(tokens)},
      {{"--program-budget"}, Outcome::Refused, refused(budget)},
      {{"--program-budget", "0"}, Outcome::Refused, refused(budget)},
      {{"--program-budget", "1e6"}, Outcome::Refused, refused(budget)},
      {{"--program-budget", "10000000000000000"}, Outcome::Refused, refused(budget)},
      {{"--diagnostics", "--fail-command"}, Outcome::Refused, refused(failure)},
      {{"--diagnostics", "--fail-command", "d6:0:65e0"}, Outcome::Refused, refused(failure)},
      {{"--fail-command", "d6:1:65e0"}, Outcome::Refused, refused(diagnostics)},
      {{"--command-log"}, Outcome::Refused, refused(diagnostics)},
      {{"--diagnostics", "tokens"}, Outcome::Refused, refused("unexpected argument 'tokens'")},
      // Help and version answer whatever else the line holds.
      {{"--bogus", "--help"}, Outcome::Help, usage},
      {{"--tokens", "x", "--version"}, Outcome::Version, kv::platform::VersionLine("kvtokend")},
  };
  cases.insert(cases.end(), own.begin(), own.end());
  kv::platform::testing::ExpectCommandLineAnswers(TokenDaemon::ProgramPath().string(), cases);
}

// A key file that cannot be used is named with the reason, and nothing is served.
TEST(Kvtokend, AKeyFileThatCannotBeUsedIsNamedWithTheReason) {
  kv::platform::testing::TempDir temp;
  const fs::path bad = temp.Path() / "bad.pem", folder = temp.Path() / "folder.pem", fifo = temp.Path() / "fifo.pem";
  std::ofstream(bad) << "-----BEGIN PRIVATE KEY-----\nnonsense\n";
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // never opened: it would hold the start
  const struct {
    fs::path file;
    std::string message;
  } cases[] = {
      {temp.Path() / "none.pem", ": No such file or directory"},
      {temp.Path() / "none/k.pem", ": No such file or directory"},
      {folder, ": not a regular file"},
      {fifo, ": not a regular file"},
      {bad, " holds no RSA private key in PEM form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const fs::path state = temp.Path() / "s", runtime = temp.Path() / "r";
    auto [code, output] = RunToEnd("--key-file " + c.file.string() + " --state-dir " + state.string() +
                                   " --runtime-dir " + runtime.string());
    EXPECT_EQ(code, 1);
    const std::string what = c.message.starts_with(":") ? "cannot read the key file " : "the key file ";
    EXPECT_EQ(output, "kvtokend: " + what + c.file.string() + c.message + "\n");
    EXPECT_FALSE(fs::exists(state));
    EXPECT_FALSE(fs::exists(runtime));
  }
}

// A folder named relative to a current folder removed since names no folder at all: the
// start is refused with the reason, and nothing is made.
TEST(Kvtokend, AFolderNamedFromARemovedCurrentFolderIsRefusedWithTheReason) {
  kv::platform::testing::TempDir temp;
  const fs::path gone = temp.Path() / "gone", runtime = temp.Path() / "r";
  fs::create_directory(gone);
  auto [code, output] = RunToEnd("--state-dir state --runtime-dir " + runtime.string(),
                                 "cd '" + gone.string() + "' && rmdir '" + gone.string() + "' && exec ");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(output, "kvtokend: cannot name the folder state from the current folder: No such file or directory\n");
  EXPECT_FALSE(fs::exists(runtime));
}

// A refused start leaves nothing behind. Refused for its runtime folder, it makes nothing;
// failing only once it listens (the socket's name is taken by a folder), it removes the
// state folders it made, with the lock file in them, and the lock file it made in the
// runtime folder that was there. A folder that was there is kept as it was.
TEST(Kvtokend, ARefusedStartLeavesNothingItMade) {
  kv::platform::testing::TempDir temp;
  const fs::path open = temp.Path() / "open";  // others may enter: refused as a private folder
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path taken = temp.Path() / "taken";  // a private folder where token 0's socket cannot go
  fs::create_directories(taken / "kvtoken-0.sock/inside");
  fs::permissions(taken, fs::perms::owner_all);
  const fs::path kept = temp.Path() / "kept";  // a state folder that was there before
  fs::create_directory(kept);
  fs::permissions(kept, fs::perms::owner_all);
  std::ofstream(kept / "note") << "mine";

  const fs::path made = temp.Path() / "new";
  const std::string openRefusal =
      "kvtokend: cannot use the folder " + open.string() + ": " + open.string() + " is open to other users (mode must be 0700)\n";
  const std::string takenRefusal =
      "kvtokend: cannot listen on " + (taken / "kvtoken-0.sock").string() + ": Is a directory\n";
  // The state folder as typed: the folder it names is kvtokend's own, however it is spelt.
  for (const std::string& state : {(made / "state").string(), (made / "state").string() + "/",
                                   made.string() + "//./state", kept.string()}) {
    for (const auto& [runtime, refusal] : {std::pair{open, openRefusal}, std::pair{taken, takenRefusal}}) {
      SCOPED_TRACE(state + " with the runtime folder " + runtime.string());
      auto [code, output] = RunToEnd("--state-dir " + state + " --runtime-dir " + runtime.string());
      EXPECT_EQ(code, 1);
      EXPECT_EQ(output, refusal);
      EXPECT_FALSE(fs::exists(made));
      EXPECT_EQ(std::distance(fs::directory_iterator(open), {}), 0);
      EXPECT_EQ(std::distance(fs::directory_iterator(taken), {}), 1);
      EXPECT_EQ(std::distance(fs::directory_iterator(kept), {}), 1);
    }
  }
  EXPECT_TRUE(fs::exists(kept / "note"));
  EXPECT_TRUE(fs::exists(taken / "kvtoken-0.sock/inside"));
}

// Starts racing on one new state folder that are all refused, for a runtime folder they
// cannot use or one that a running kvtokend holds: nothing is left of the state folder.
TEST(Kvtokend, StartsRacingOnANewStateFolderThatAreAllRefusedLeaveNothing) {
  kv::platform::testing::TempDir temp;
  const fs::path open = temp.Path() / "open";  // others may enter: refused as a private folder
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  TokenDaemon running(1);
  constexpr int kRounds = 20, kStarts = 6;
  for (const fs::path& runtime : {open, running.RuntimeDir()}) {
    for (int round = 0; round < kRounds; ++round) {
      const fs::path folder = temp.Path() / ("round-" + std::to_string(round));
      std::vector<FILE*> starts;
      for (int i = 0; i < kStarts; ++i) {
        const std::string command = TokenDaemon::ProgramPath().string() + " --tokens 1 --state-dir " +
                                    (folder / "state").string() + " --runtime-dir " + runtime.string() + " 2>&1";
        starts.push_back(::popen(command.c_str(), "r"));
        ASSERT_NE(starts.back(), nullptr);
      }
      for (FILE* start : starts) {
        std::string output;
        char line[512];
        while (std::fgets(line, sizeof line, start)) output += line;
        const int status = ::pclose(start);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
      }
      EXPECT_FALSE(fs::exists(folder)) << runtime << ", round " << round;
      fs::remove_all(folder);
    }
  }
  EXPECT_TRUE(fs::exists(running.SocketPaths()[0]));
}

// Starts racing on one new state folder, half of them refused for their runtime folder. A
// refused start removes only what it made and holds the lock of, and empties its own folder
// lock file last: one server at most serves the folder, and the one that does keeps its
// lock file at its name, where every later start finds it held.
TEST(Kvtokend, StartsRacingOnANewStateFolderLeaveItToOneServer) {
  kv::platform::testing::TempDir temp;
  const fs::path open = temp.Path() / "open";  // others may enter: refused as a private folder
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  constexpr int kRounds = 20, kStarts = 6;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path state = temp.Path() / ("round-" + std::to_string(round)) / "state";
    std::vector<FILE*> starts;
    for (int i = 0; i < kStarts; ++i) {
      const fs::path runtime = i % 2 != 0 ? open : temp.Path() / ("run-" + std::to_string(round * kStarts + i));
      const std::string command = "echo $$; exec " + TokenDaemon::ProgramPath().string() +
                                  " --tokens 1 --state-dir " + state.string() + " --runtime-dir " +
                                  runtime.string() + " 2>&1";
      starts.push_back(::popen(command.c_str(), "r"));
      ASSERT_NE(starts.back(), nullptr);
    }
    std::vector<pid_t> serving;
    for (FILE* start : starts) {
      char line[512];
      const pid_t pid = std::fgets(line, sizeof line, start) ? std::atoi(line) : 0;
      while (std::fgets(line, sizeof line, start)) {
        if (std::string(line) == "kvtokend: ready\n") {
          serving.push_back(pid);
          break;
        }
      }
    }
    EXPECT_LE(serving.size(), 1u) << "round " << round;
    if (serving.size() == 1) {
      int error = 0;
      EXPECT_FALSE(kv::platform::FileLock::Acquire(state / "kvtokend.lock", kv::platform::FileLock::Wait::No, &error));
      EXPECT_EQ(error, EWOULDBLOCK) << "round " << round << ": the serving server's lock file is gone";
    }
    for (const pid_t pid : serving) ::kill(pid, SIGTERM);
    for (FILE* start : starts) ::pclose(start);
  }
}

TEST(Kvtokend, ABadStateFileStopsTheStartWithItsLine) {
  kv::platform::testing::TempDir temp;
  fs::create_directories(temp.Path() / "s/token-0");
  fs::permissions(temp.Path() / "s", fs::perms::owner_all);  // the state folder is private
  fs::permissions(temp.Path() / "s/token-0", fs::perms::owner_all);
  std::ofstream(temp.Path() / "s/token-0/hardware.conf") << "# note\nserial=XYZ\n";
  auto [code, output] = RunToEnd("--state-dir " + (temp.Path() / "s").string() + " --runtime-dir " +
                                 (temp.Path() / "r").string());
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("hardware.conf:2: expected 8 bytes in hexadecimal"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(temp.Path() / "r")) << "the runtime folder it made is removed";
  EXPECT_TRUE(fs::exists(temp.Path() / "s/token-0/hardware.conf"));
}

}  // namespace
