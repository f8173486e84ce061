// Runs benchhost as its user does: a script file, the driver library and a virtual card
// in a temporary folder; the session's output and exit status.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"

namespace benchhost_test {

struct SessionResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// The lines every session starts with when the virtual card is usable.
extern const char* const kStartLines;

// How a session is run.
struct RunOptions {
  bool onStandardInput = false;  // the script comes on standard input, not with --script
  int fileSizeBlocks = 0;        // a limit on the size of files it writes (512-byte blocks), else none
  bool inRemovedFolder = false;  // started in a current folder that is removed before it starts
};

class SessionFolder {
 public:
  // A folder with card.kvfs, an empty image of card type 0.
  SessionFolder();
  std::string CardPath() const { return (m_dir.Path() / "card.kvfs").string(); }
  std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }

  // The driver's settings file of the sessions (in ConfigHome()/kv520).
  std::string SettingsPath() const { return m_configHome + "/kv520/KV520.ini"; }
  // Writes the settings file before a session: section CONFIG with VirtualCardPath naming
  // the folder's card, then the `keys` lines.
  void WriteSettingsFile(const std::string& keys) const;

  // Runs benchhost with the script and `--card <card>` (or the given arguments instead).
  // A session still running after two minutes is killed (status 137): a hang fails the
  // test instead of stopping it.
  SessionResult Run(const std::string& script, const std::vector<std::string>& arguments = {},
                    const RunOptions& options = {}) const;
  // The folder the sessions are given as XDG_CONFIG_HOME: the folder's config, or the one
  // chosen with UseConfigHome.
  std::string ConfigHome() const { return m_configHome; }
  void UseConfigHome(const std::string& folder) { m_configHome = folder; }

 private:
  kv::platform::testing::TempDir m_dir{"benchhost-test-"};
  std::string m_configHome = PathOf("config");
};

// A benchhost session of a SessionFolder that runs while the test goes on: its script
// comes line by line through a pipe, and its output is read as it comes, so that a test
// can let another session run at a chosen point of this one.
// Another user a session runs as: its user, its group and its supplementary groups.
struct SessionUser {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

class RunningSession {
 public:
  // Starts benchhost with the arguments (none: `--card <card>`), as `user` when given (the
  // script then comes on standard input, and copies of benchhost and the driver that the
  // user can reach are run). A session still running after two minutes is killed.
  explicit RunningSession(const SessionFolder& folder, const std::vector<std::string>& arguments = {},
                          const SessionUser* user = nullptr);
  // Finishes the session when the test has not.
  ~RunningSession();
  RunningSession(const RunningSession&) = delete;
  RunningSession& operator=(const RunningSession&) = delete;

  // Hands the session more script lines.
  void Send(const std::string& lines);
  // Reads the session's output until it holds `text`; false when the session ended first.
  bool WaitFor(const std::string& text);
  // Ends the script, reads the rest of the output and waits for the session's end.
  SessionResult Finish();

 private:
  bool ReadSome();

  std::unique_ptr<kv::platform::testing::ProgramForOthers> m_program, m_driver;  // another user's copies
  int m_pid = -1;
  int m_script = -1;  // the script pipe's writing end
  int m_output = -1;  // the output pipe's reading end
  SessionResult m_result;
};

// The output with the start lines taken out where they stand.
std::string WithoutStart(const std::string& output);

// A file's bytes (empty when it cannot be read).
std::string Contents(const std::string& path);

// A program that calls _exit at once, as script lines: _call_begin; _exit; SJMP $ as code
// bytes for `write code 0`.
extern const char* const kExitProgram;

}  // namespace benchhost_test
