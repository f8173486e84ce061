// Running benchhost sessions for the tests.
#include "session_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "vfs/kv520_vfs.h"

namespace benchhost_test {

// WithoutStart removes exactly this block from a session's output. It must match byte for byte, or
// nothing is removed.
const char* const kStartLines =
    "EnumUv351 -> 8051\n"
    "register view: 2 groups, 22 items\n"
    "command: U $\\n\n"
    "initialise -> 0\n";

namespace {

// A given list replaces the default completely, so a caller who passes arguments must name the
// card itself if it is wanted.
std::vector<std::string> Arguments(const SessionFolder& folder, const std::vector<std::string>& given) {
  return given.empty() ? std::vector<std::string>{"--card", folder.CardPath()} : given;
}

}  // namespace

// Every folder starts with an empty image saved at CardPath, so a session always finds a card
// file. A failed save is not reported.
SessionFolder::SessionFolder() { KV520::CKV520Vfs(0).Save(CardPath().c_str()); }

// Every path and argument is wrapped in single quotes in a shell command, so none may contain a
// single quote.
SessionResult SessionFolder::Run(const std::string& script, const std::vector<std::string>& arguments,
                                 const RunOptions& options) const {
  const std::string scriptPath = PathOf("session.txt");
  // The temporary stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the session starts.
  std::ofstream(scriptPath) << script;
  std::string command;
  // The directory is created, entered and removed, so benchhost starts with a working directory
  // that no longer exists.
  if (options.inRemovedFolder) {
    const std::string gone = PathOf("gone");
    std::filesystem::create_directory(gone);
    command = "cd '" + gone + "' && rmdir '" + gone + "' && ";
  }
  // The driver's settings file lives in the session's folder, never in the user's.
  command += "XDG_CONFIG_HOME='" + ConfigHome() + "' timeout -s KILL 120 ";
  if (options.fileSizeBlocks > 0) {
    // The shell ignores the signal of an exceeded limit, so the write itself fails.
    command += "sh -c 'trap \"\" XFSZ; ulimit -f " + std::to_string(options.fileSizeBlocks) + "; exec \"$0\" \"$@\"' ";
  }
  command += "'" + std::string(BENCHHOST_PATH) + "' --driver '" + BENCHCORE_PATH + "'";
  if (!options.onStandardInput) command += " --script '" + scriptPath + "'";
  for (const std::string& arg : Arguments(*this, arguments)) command += " '" + arg + "'";
  if (options.onStandardInput) command += " < '" + scriptPath + "'";
  // Standard error is merged into the pipe, so the output interleaves both streams in the order
  // they were written.
  command += " 2>&1";
  SessionResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  // If the shell cannot be started, the result keeps empty output.
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A session ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void SessionFolder::WriteSettingsFile(const std::string& keys) const {
  std::filesystem::create_directories(std::filesystem::path(SettingsPath()).parent_path());
  // VirtualCardPath always comes first. The keys follow as given, so each must end with its own
  // newline, and the whole file is replaced.
  std::ofstream(SettingsPath(), std::ios::binary) << "[CONFIG]\nVirtualCardPath=" << CardPath() << "\n" << keys;
}

RunningSession::RunningSession(const SessionFolder& folder, const std::vector<std::string>& arguments,
                               const SessionUser* user) {
  // A session that ended early makes Send fail instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  int script[2];
  int output[2];
  if (::pipe2(script, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork.
  // Another user may not open the pipe by its name: it comes to that user's session on
  // standard input instead.
  std::vector<std::string> argv = {BENCHHOST_PATH, "--driver", BENCHCORE_PATH};
  if (user != nullptr) {
    m_program = std::make_unique<kv::platform::testing::ProgramForOthers>(BENCHHOST_PATH);
    m_driver = std::make_unique<kv::platform::testing::ProgramForOthers>(BENCHCORE_PATH);
    argv = {m_program->String(), "--driver", m_driver->String()};
  } else {
    argv.push_back("--script");
    // The child reads its script through the inherited read end of the pipe, opened by its /dev/fd
    // name.
    argv.push_back("/dev/fd/" + std::to_string(script[0]));
  }
  for (const std::string& arg : Arguments(folder, arguments)) argv.push_back(arg);
  // The folder's config home replaces any inherited XDG_CONFIG_HOME, and all other variables pass
  // through unchanged.
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + folder.ConfigHome()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.push_back(*e);
  }
  // These pointers borrow the buffers of argv and env, which must not change until execve.
  std::vector<char*> argvp, envp;
  for (std::string& a : argv) argvp.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argvp.push_back(nullptr);
  envp.push_back(nullptr);

  m_pid = ::fork();
  if (m_pid == 0) {
    ::alarm(kv::platform::testing::kChildBound.count());  // a hang is killed (status -1)
    ::fcntl(script[0], F_SETFD, 0);  // the script stays open across exec
    if (user != nullptr) ::dup2(script[0], STDIN_FILENO);
    // The groups, then the group ID, then the user ID: changing the user first would take away the
    // right to change the other two.
    if (user != nullptr && (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
                            ::setresgid(user->gid, user->gid, user->gid) != 0 ||
                            ::setresuid(user->uid, user->uid, user->uid) != 0))
      ::_exit(126);
    // An ignored signal stays ignored across exec, so the child restores the default before it
    // starts the session.
    std::signal(SIGPIPE, SIG_DFL);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::execve(argvp[0], argvp.data(), envp.data());
    ::_exit(127);
  }
  ::close(script[0]);
  ::close(output[1]);
  // The parent's copy of the output's write end is closed above, so ReadSome sees end of file once
  // the session closes its own copy.
  m_script = script[1];
  m_output = output[0];
}

// A session still running is given end of input, drained and waited for, so no child is left
// behind.
RunningSession::~RunningSession() {
  if (m_pid > 0) Finish();
}

// Partial writes and EINTR are retried. Any other failure, such as a session that has already
// ended, stops the send without reporting it.
void RunningSession::Send(const std::string& lines) {
  size_t done = 0;
  while (m_script >= 0 && done < lines.size()) {
    const ssize_t n = ::write(m_script, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Each call makes one read. It returns false at end of file or on an error.
bool RunningSession::ReadSome() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(m_output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    m_result.output.append(buffer, static_cast<size_t>(n));
    return true;
  }
}

// The search covers everything read so far, so text that arrived before this call also matches. It
// returns false if the output ends first.
bool RunningSession::WaitFor(const std::string& text) {
  while (m_result.output.find(text) == std::string::npos) {
    if (m_output < 0 || !ReadSome()) return false;
  }
  return true;
}

SessionResult RunningSession::Finish() {
  // Closing the script gives the session end of input, which it needs before it can finish and
  // close its output.
  if (m_script >= 0) ::close(m_script);
  m_script = -1;
  if (m_output >= 0) {
    while (ReadSome()) {
    }
    ::close(m_output);
    m_output = -1;
  }
  if (m_pid > 0) {
    const int status = kv::platform::testing::WaitForChild(m_pid);
    // Values of 128 and above become -1. A second Finish returns the stored result, because every
    // descriptor and the pid are already -1.
    m_result.status = status < 128 ? status : -1;
    m_pid = -1;
  }
  return m_result;
}

std::string WithoutStart(const std::string& output) {
  std::string text = output;
  const size_t at = text.find(kStartLines);
  // Only the first occurrence is removed.
  if (at != std::string::npos) text.erase(at, std::string(kStartLines).size());
  return text;
}

std::string Contents(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line ends in a newline, so it can be appended to other script lines.
const char* const kExitProgram = "write code 0 0x12 0xFF 0x00 0x12 0xFF 0x01 0x80 0xFE\n";

}  // namespace benchhost_test
