// Starting, watching and stopping kvtokend for a test.
#include "emulator/testing/token_daemon.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/hid_emulated.h"
#include "platform/runtime_folders.h"

// posix_spawn is handed this process's environment, which includes the KV520 folder variables that
// the constructor set.
extern char** environ;

namespace kv::emulator::testing {

using namespace std::chrono_literals;

namespace {

// The device library keeps the path of each token it finds in a field of 288 bytes and
// passes over a token whose path is longer.
constexpr size_t kLongestDevicePath = 288;

// Where the daemon's folder goes: in $TMPDIR, unless its sockets would lie deeper there
// than a device path reaches; then in /tmp, where every user may make a private folder.
std::filesystem::path FolderBase(unsigned tokens) {
  // FolderBase measures the deepest socket path, that of the last token's index.
  const std::filesystem::path base = platform::testing::TempBase();
  const std::filesystem::path deepest =
      base / "kvtokend-XXXXXX" / "run" / platform::EmulatedTokenSocketName(tokens == 0 ? 0 : tokens - 1);
  return deepest.string().size() <= kLongestDevicePath ? base : std::filesystem::path("/tmp");
}

}  // namespace

TokenDaemon::TokenDaemon(unsigned tokens) : TokenDaemon(Options{tokens, true, {}}) {}

// options_ is declared before temp_, so it is already moved in when FolderBase(options_.tokens)
// runs. Members are destroyed in reverse order: once the destructor's Stop has run, environment_
// restores the variables before temp_ removes the folder.
TokenDaemon::TokenDaemon(Options options)
    : options_(std::move(options)), temp_("kvtokend-", FolderBase(options_.tokens)) {
  environment_.push_back(std::make_unique<platform::testing::ScopedEnv>(platform::kRuntimeDirVariable, RuntimeDir()));
  environment_.push_back(std::make_unique<platform::testing::ScopedEnv>(platform::kStateDirVariable, StateDir()));
  // Called after the variables are set, so the spawned daemon and any child of the test see the
  // same folders.
  Start();
}

TokenDaemon::~TokenDaemon() {
  if (Running()) Stop();
}

std::filesystem::path TokenDaemon::ProgramPath() { return KV_TOKEND_PATH; }

std::vector<std::filesystem::path> TokenDaemon::SocketPaths() const {
  std::vector<std::filesystem::path> paths;
  for (unsigned i = 0; i < options_.tokens; ++i)
    paths.push_back(RuntimeDir() / platform::EmulatedTokenSocketName(i));
  return paths;
}

void TokenDaemon::Start() {
  if (Running()) return;
  // The strings in args stay alive while argv holds pointers into them, until posix_spawn has run.
  std::vector<std::string> args = {ProgramPath().string(), "--tokens", std::to_string(options_.tokens),
                                   "--state-dir", StateDir().string(), "--runtime-dir", RuntimeDir().string()};
  if (options_.diagnostics) args.push_back("--diagnostics");
  args.insert(args.end(), options_.extraArguments.begin(), options_.extraArguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string log = (Folder() / "kvtokend.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log is opened for appending, so a Start after Stop keeps the earlier output for Output().
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // posix_spawn returns an error number rather than setting errno. pid_ is reset because its
  // content is not relied on after a failure.
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + args[0]);
  }

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    bool all = true;
    // The daemon counts as up only once every socket path exists.
    for (const auto& path : SocketPaths()) all = all && std::filesystem::exists(path);
    if (all) return;
    int status = 0;
    // With WNOHANG, waitpid returns the pid only when the child has already ended; that also reaps
    // it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("kvtokend ended at start:\n" + Output());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // Signal(SIGKILL) also reaps the child and clears pid_ before the throw.
      Signal(SIGKILL);
      throw std::runtime_error("kvtokend did not come up:\n" + Output());
    }
    std::this_thread::sleep_for(2ms);
  }
}

int TokenDaemon::Stop(int signal) {
  if (!Running()) return 0;
  ::kill(pid_, SIGCONT);  // in case a test stopped it
  ::kill(pid_, signal);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // waitpid returns 0 while the child still runs; an error return (-1) also ends the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  pid_ = -1;
  return status;
}

namespace {

// True when every thread of `pid` is stopped (state T in /proc/<pid>/task/*/stat).
bool AllThreadsStopped(pid_t pid) {
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // A stat line reads "pid (name) state ...". The name may itself contain ')', so the last one
    // is used, and the state letter sits two characters after it.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
  }
  // If /proc cannot be read, for example because the process has gone, ec is set and the result is
  // false.
  return !ec;
}

}  // namespace

void TokenDaemon::Signal(int signal) {
  if (!Running()) return;
  ::kill(pid_, signal);
  if (signal == SIGKILL) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  } else if (signal == SIGSTOP) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Gives up silently after 10 s; the caller is not told whether every thread stopped.
    while (!AllThreadsStopped(pid_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }
}

std::string TokenDaemon::Output() const {
  // Output rereads the whole log each time, including output from earlier starts.
  std::ifstream in(Folder() / "kvtokend.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kv::emulator::testing
