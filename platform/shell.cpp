// Programs started with posix_spawnp and an argument vector, and xdg-open.
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/file_size_signal.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace kv::platform {

namespace {

// The pointers point into the strings of `argv`, so `argv` must outlive the vector unchanged; the
// null at the end closes the list as posix_spawnp requires.
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  return arguments;
}

// Standard input, output and error changed for the child (the process's own where none).
class ChildFiles {
 public:
  ChildFiles() { ::posix_spawn_file_actions_init(&actions_); }
  ~ChildFiles() { ::posix_spawn_file_actions_destroy(&actions_); }
  ChildFiles(const ChildFiles&) = delete;
  ChildFiles& operator=(const ChildFiles&) = delete;

  void Discard(int fd) { ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0); }
  // Copies `target` onto `fd` in the child; a pipe end made with O_CLOEXEC closes at exec, while
  // this copy stays open as the child's descriptor.
  void Into(int fd, int target) { ::posix_spawn_file_actions_adddup2(&actions_, target, fd); }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// argv[0] searched on PATH and started with `files`, and the kit's signal changes undone
// (file_size_signal.h); its process ID, nothing when it could not be started.
std::optional<pid_t> Start(const std::vector<std::string>& argv, const ChildFiles& files) {
  // An empty vector would leave no program name for arguments[0].
  if (argv.empty()) return std::nullopt;
  std::vector<char*> arguments = ArgumentVector(argv);
  const ChildSpawnAttributes attributes;
  pid_t child = -1;
  // posix_spawnp answers an error number rather than setting errno, so only its result is tested.
  if (::posix_spawnp(&child, arguments[0], files.Get(), attributes.Get(), arguments.data(), environ) != 0)
    return std::nullopt;
  return child;
}

std::optional<int> WaitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    // A wait cut short by a signal is retried; any other failure gives nothing.
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by a signal reads as 128 plus its number, so SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status);
}

}  // namespace

std::optional<int> RunProgram(const std::vector<std::string>& argv, ProgramOutputTo output) {
  ChildFiles files;
  if (output == ProgramOutputTo::Nowhere) {
    files.Discard(STDOUT_FILENO);
    files.Discard(STDERR_FILENO);
  }
  const std::optional<pid_t> child = Start(argv, files);
  if (!child) return std::nullopt;
  return WaitForChild(*child);
}

std::optional<std::string> ProgramOutput(const std::vector<std::string>& argv) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  ChildFiles files;
  files.Into(STDOUT_FILENO, writeEnd.Get());
  const std::optional<pid_t> child = Start(argv, files);
  // Our copy of the write end is closed at once, so that read sees end of file when the child
  // exits instead of waiting on it.
  writeEnd.Reset();
  if (!child) return std::nullopt;
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(readEnd.Get(), chunk, sizeof chunk);
    if (got > 0) {
      output.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  const std::optional<int> status = WaitForChild(*child);
  // Output of a child that failed or could not be waited for is dropped, even when some was read.
  if (!status || *status != 0) return std::nullopt;
  return output;
}

bool ShellOpen(const std::string& target) {
  const auto status = RunProgram({"xdg-open", target});
  return status && *status == 0;
}

// True once xdg-open has started; how it ends is not reported.
bool ShellOpenInBackground(const std::string& target) {
  const std::optional<pid_t> child = Start({"xdg-open", target}, ChildFiles());
  if (!child) return false;
  // Reaped when it ends, so that it leaves no zombie behind.
  std::thread([pid = *child] { WaitForChild(pid); }).detach();
  return true;
}

}  // namespace kv::platform
