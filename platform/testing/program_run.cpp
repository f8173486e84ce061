// Program runs in a fresh home for the command-line tests of the kit's programs.
#include "platform/testing/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/runtime_folders.h"

// The caller's environment, which FreshEnvironment copies entry by entry.
extern char** environ;

namespace kv::platform::testing {
namespace {

namespace fs = std::filesystem;

// The Qt platform that RunPlatform::Missing sets. A run whose stderr names it is taken to have
// started the window system.
constexpr const char* kMissingPlatform = "kv-no-such-platform";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller's environment with the home, the XDG folders, the registry file and the Qt
// platform replaced (or removed), no display and none of the kit's folder variables; then
// the variables `set`.
std::vector<std::string> FreshEnvironment(const fs::path& home, RunPlatform platform, const RunVariables& set) {
  // The map keeps one value per name, so each later assignment replaces the caller's value; the
  // list it returns is sorted by name.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    // Entries without '=' are dropped.
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // No display, and the kit's folders are those of the fresh home.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", kRuntimeDirVariable, kStateDirVariable})
    variables.erase(name);
  variables["HOME"] = home.string();
  variables["XDG_CONFIG_HOME"] = (home / ".config").string();
  variables["XDG_DATA_HOME"] = (home / ".local/share").string();
  variables["XDG_STATE_HOME"] = (home / ".local/state").string();
  variables["XDG_CACHE_HOME"] = (home / ".cache").string();
  variables["XDG_RUNTIME_DIR"] = (home / "runtime").string();
  variables["KV_REGISTRY_FILE"] = (home / ".config/kv520/registry.ini").string();
  if (platform == RunPlatform::Missing) {
    variables["QT_QPA_PLATFORM"] = kMissingPlatform;
  } else {
    variables.erase("QT_QPA_PLATFORM");
  }
  // The variables in `set` come last, so they override everything above, HOME included.
  for (const auto& [name, value] : set) variables[name] = value;
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
}

}  // namespace

ProgramRun RunInFreshHome(const std::string& program, const std::vector<std::string>& args, RunPlatform platform,
                          const RunVariables& variables, const std::function<bool()>& stopWhen) {
  std::string pattern = (fs::temp_directory_path() / "kv520-program-run-XXXXXX").string();
  ProgramRun run;
  // Without a folder nothing is started, and only err is filled.
  if (mkdtemp(pattern.data()) == nullptr) {
    run.err = "cannot make a temporary folder";
    return run;
  }
  const fs::path root = pattern;
  const fs::path home = root / "home";
  fs::create_directory(home);

  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  // argp and envp point into the strings of argv and environment, which stay alive until
  // posix_spawn has returned.
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> environment = FreshEnvironment(home, platform, variables);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const fs::path outFile = root / "stdout", errFile = root / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdin is /dev/null. Stdout and stderr go to files beside home rather than in it, so they are
  // not listed in `written`.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
  pid_t pid = 0;
  // posix_spawn takes `program` as a path without searching PATH, and it returns an error number
  // rather than setting errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    // A safety bound only: every run the tests make ends by itself at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    pid_t ended = 0;
    // Polls every 10 ms until the child ends, the minute passes, or stopWhen says to stop; the
    // child is then killed and reaped with a blocking wait.
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < giveUp) {
      if (stopWhen && stopWhen()) {
        run.stopped = true;
        kill(pid, SIGKILL);
        ended = waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // ended stays 0 only when the minute passed: the child is killed and reaped, and exitStatus is
    // left as it was.
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
      run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // A child ended by a signal reports 128 plus its number, as a shell does: SIGKILL (9) gives
      // 137.
      run.exitStatus = 128 + WTERMSIG(status);
    }
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
  } else {
    run.err = "cannot start " + program;
  }
  run.startedWindowSystem = run.err.find(kMissingPlatform) != std::string::npos;
  std::error_code error;
  // `written` lists every file and folder the run left under home, relative to it. The error_code
  // overloads keep a failure from throwing, and the whole temporary folder is removed afterwards.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home, error))
    run.written.push_back(fs::relative(entry.path(), home).string());
  fs::remove_all(root, error);
  return run;
}

}  // namespace kv::platform::testing
