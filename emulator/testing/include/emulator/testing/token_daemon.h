// The fixture of device tests: a kvtokend of the build serving N emulated tokens in a
// temporary folder of its own: in $TMPDIR, or in /tmp where $TMPDIR lies so deep that the
// device library would pass over tokens whose sockets are there (their paths are longer
// than the 288 bytes it keeps of a device path).
//
//   kv::emulator::testing::TokenDaemon daemon(2);   // starts, waits for both sockets
//   KVEnum(...);                                    // finds the two tokens
//
// While the object lives, KV520_RUNTIME_DIR and KV520_STATE_DIR of this process name its
// folders (children inherit them); the destructor stops the daemon with SIGTERM, restores
// the variables and removes the folder. The daemon runs with
// --diagnostics, so the echo (D0), statistics (D1) and discard (D2) commands answer.
#pragma once

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace kv::emulator::testing {

class TokenDaemon {
 public:
  struct Options {
    unsigned tokens = 1;
    bool diagnostics = true;
    std::vector<std::string> extraArguments;  // passed to kvtokend as they stand
  };

  explicit TokenDaemon(unsigned tokens = 1);
  explicit TokenDaemon(Options options);
  ~TokenDaemon();
  TokenDaemon(const TokenDaemon&) = delete;
  TokenDaemon& operator=(const TokenDaemon&) = delete;

  // The path of the kvtokend program of this build.
  static std::filesystem::path ProgramPath();

  const std::filesystem::path& Folder() const { return temp_.Path(); }
  std::filesystem::path RuntimeDir() const { return Folder() / "run"; }
  std::filesystem::path StateDir() const { return Folder() / "state"; }
  std::vector<std::filesystem::path> SocketPaths() const;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }

  // Starts the daemon again after Stop or Kill, with the same folders and state. Throws
  // std::runtime_error with the daemon's output when it does not come up within 20 s.
  void Start();
  // Sends `signal` (SIGTERM or SIGINT, which stop kvtokend), then waits for the exit;
  // returns the exit status (as waitpid gives it).
  int Stop(int signal = SIGTERM);
  // Sends `signal` (SIGKILL, SIGSTOP, SIGCONT ...). After SIGKILL the daemon is reaped;
  // after SIGSTOP the call returns once every thread of the daemon has stopped.
  void Signal(int signal);

  // Everything the daemon printed to stdout and stderr so far.
  std::string Output() const;

 private:
  Options options_;
  platform::testing::TempDir temp_;
  std::vector<std::unique_ptr<platform::testing::ScopedEnv>> environment_;
  pid_t pid_ = -1;
};

}  // namespace kv::emulator::testing
