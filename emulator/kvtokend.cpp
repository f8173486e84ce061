// kvtokend: serves emulated KV520 tokens until SIGTERM or SIGINT.
//
//   kvtokend [--tokens N] [--state-dir DIR] [--runtime-dir DIR] [--key-file FILE]
//            [--program-budget N] [--diagnostics] [--fail-command INS:N:SW] [--command-log]
//   kvtokend --help | --version
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>

#include "emulator/token_server.h"
#include "platform/command_line.h"
#include "platform/program_file.h"
#include "platform/runtime_folders.h"

namespace {

// The kit's channel key: a data file at its place relative to this program
// (share/kv520/ beside the program folder), in an installed kit and in the build tree.
std::filesystem::path DefaultKeyFile() {
  // RunningProgramFile can come back empty; the folder then falls back to the current one, so the
  // key is looked for relative to where the daemon was started.
  const std::filesystem::path program = kv::platform::RunningProgramFile();
  const std::filesystem::path folder = program.empty() ? std::filesystem::path(".") : program.parent_path();
  // lexically_normal folds the `.` and `..` parts of the joined path without touching the disk, so
  // the help text shows a plain path even when no key file is there.
  return (folder / KV_TOKEN_KEY_FROM_PROGRAM).lexically_normal();
}

// Built at each call, because the key file's place and the default program budget are spliced into
// the text.
std::string Usage() {
  return
    "Usage: kvtokend [OPTION]...\n"
    "Serves emulated KV520 tokens, each on a socket in the runtime folder, until SIGTERM or\n"
    "SIGINT.\n"
    "\n"
    "Options:\n"
    "  --tokens N         serve N tokens, 1 to 128 (default 1)\n"
    "  --state-dir DIR    keep the tokens' state in DIR (default $KV520_STATE_DIR, else\n"
    "                     $XDG_STATE_HOME/kv520)\n"
    "  --runtime-dir DIR  put the token sockets in DIR (default $KV520_RUNTIME_DIR, else\n"
    "                     $XDG_RUNTIME_DIR/kv520)\n"
    "  --key-file FILE    the tokens' private channel key, PEM (default: the kit's key,\n"
    "                     " + DefaultKeyFile().string() + ")\n"
    "  --program-budget N instructions a program may run without calling _exit before it\n"
    "                     is stopped and answered with 64 F0 (default " +
      std::to_string(kv::emulator::kDefaultProgramBudget) + ")\n"
    "  --diagnostics      also answer the echo, statistics and discard commands of tests\n"
    "  --fail-command INS:N:SW  with --diagnostics: answer the N-th command with instruction\n"
    "                     INS (hex) with the status word SW (hex) instead of running it\n"
    "  --command-log      with --diagnostics: log every command to commands.log in each\n"
    "                     token's state folder\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version of the KV520 developer kit and exit\n"
    "\n"
    "Exit status: 0 after a stop by SIGTERM or SIGINT; 1 when the tokens cannot be served\n"
    "(folders, key file, state files); 2 when the command line is refused.\n";
}

constexpr const char* kProgram = "kvtokend";

// The options, and what each one's value is.
constexpr kv::platform::CommandLineOption kTokens{"--tokens", "a number from 1 to 128"};
constexpr kv::platform::CommandLineOption kProgramBudget{"--program-budget",
                                                         "a number of instructions from 1 to 10^15"};
constexpr kv::platform::CommandLineOption kFailCommand{"--fail-command", "INS:N:SW, e.g. d6:40:65e0"};
// The table that CommandLine checks the arguments against. The second text describes the value an
// option takes; the two flags take none, so theirs is empty.
constexpr kv::platform::CommandLineOption kOptions[] = {
    kTokens,          {"--state-dir", "a folder"}, {"--runtime-dir", "a folder"}, {"--key-file", "a file"},
    kProgramBudget,   {"--diagnostics", ""},       kFailCommand,                  {"--command-log", ""},
};

// A decimal number of tokens from 1 to 128.
bool ParseCount(const std::string& text, unsigned& out) {
  // At most three digits and nothing but digits, so stoul can neither throw nor overflow, and a
  // sign or space is refused. For example, "007" gives 7, "0" passes here and fails the range
  // below, and "1000" fails here.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = static_cast<unsigned>(std::stoul(text));
  return out >= 1 && out <= kv::emulator::TokenServer::kMaxTokens;
}

// A decimal number from 1 to 10^15 (a budget of days of simulated running).
bool ParseBudget(const std::string& text, uint64_t& out) {
  // At most sixteen digits: 10^15 itself has 16, and any 16-digit number stays far below 2^64, so
  // stoull cannot overflow. "1000000000000001" parses here and is then refused by the range check.
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(text);
  return out >= 1 && out <= 1'000'000'000'000'000ull;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults are set first so that any option given on the line overwrites them.
  kv::emulator::TokenServerOptions options;
  options.runtimeDir = kv::platform::RuntimeDir();
  options.stateDir = kv::platform::StateDir();
  options.keyFile = DefaultKeyFile();

  const kv::platform::CommandLine line(argc, argv, kOptions);
  // When Answer gives a status (for help, version or a refused line), that status is the exit code
  // and nothing is served.
  if (const auto status = line.Answer(kProgram, Usage())) return *status;
  // Pairs are applied in the order Given yields them, so for a repeated path option the last value
  // assigned is kept.
  for (const auto& [name, value] : line.Given()) {
    if (name == "--diagnostics") {
      options.token.diagnostics = true;
    } else if (name == "--fail-command") {
      // An INS:N:SW text that does not parse leaves injectedFailure empty, which is the refusal
      // test on the next line.
      options.token.injectedFailure = kv::emulator::ParseInjectedFailure(value);
      if (!options.token.injectedFailure)
        return kv::platform::RefuseCommandLine(kProgram, kv::platform::OptionNeedsText(kFailCommand));
    } else if (name == "--command-log") {
      options.token.commandLog = true;
    } else if (name == "--tokens") {
      if (!ParseCount(value, options.tokens))
        return kv::platform::RefuseCommandLine(kProgram, kv::platform::OptionNeedsText(kTokens));
    } else if (name == "--program-budget") {
      if (!ParseBudget(value, options.token.programBudget))
        return kv::platform::RefuseCommandLine(kProgram, kv::platform::OptionNeedsText(kProgramBudget));
    } else if (name == "--state-dir") {
      options.stateDir = value;
    } else if (name == "--runtime-dir") {
      options.runtimeDir = value;
    } else if (name == "--key-file") {
      options.keyFile = value;
    }
  }
  // Checked after the loop so the options may come in any order, e.g. --command-log before
  // --diagnostics.
  if ((options.token.injectedFailure || options.token.commandLog) && !options.token.diagnostics)
    return kv::platform::RefuseCommandLine(kProgram, "--fail-command and --command-log need --diagnostics");
  // Both folders are made absolute once, against the folder the daemon started in, so the server
  // and the printed state line see one fixed path.
  for (std::filesystem::path* folder : {&options.runtimeDir, &options.stateDir}) {
    std::error_code error;  // a relative path in a folder removed since has no absolute one
    const std::filesystem::path absolute = std::filesystem::absolute(*folder, error);
    if (error) {
      std::cerr << "kvtokend: cannot name the folder " << folder->string()
                << " from the current folder: " << error.message() << "\n";
      return 1;
    }
    *folder = absolute;
  }

  // The signals are taken by sigwait below, never by a token thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked in the main thread before TokenServer starts any thread. New threads inherit this
  // mask, so SIGTERM or SIGINT stays pending until sigwait collects it, instead of ending the
  // process or landing in a token thread.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    // Any std::exception thrown while it is built or run reaches the catch below and becomes exit
    // status 1.
    kv::emulator::TokenServer server(options);
    for (size_t i = 0; i < server.SocketPaths().size(); ++i)
      std::cout << "kvtokend: token " << i << " at " << server.SocketPaths()[i].string() << "\n";
    std::cout << "kvtokend: state in " << options.stateDir.string() << "\n"
              << "kvtokend: ready" << std::endl;
    int signal = 0;
    // Returns once either blocked signal arrives; which one it was does not change what follows.
    sigwait(&stopSignals, &signal);
    // The server is stopped explicitly before it leaves scope, and only then is the stop reported.
    server.Stop();
    std::cout << "kvtokend: stopped" << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "kvtokend: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
