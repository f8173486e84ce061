// The command line of the kit's programs. Every program answers alike: --help and
// --version print on standard output (exit status 0), and a command line it refuses
// prints one line on standard error naming what is wrong, then a hint to --help (exit
// status 2), before the program has done anything.
//
// The programs without a window (kvtokend, benchhost) read their options with
// CommandLine; the window programs with kv::ui::ProgramCommandLine, which prints the same
// version line and refusal.
//
//   const CommandLineOption options[] = {{"--tokens", "a number"}, {"--diagnostics", ""}};
//   CommandLine line(argc, argv, options);
//   if (const auto status = line.Answer("kvtokend", Usage())) return *status;
//   for (const auto& [name, value] : line.Given()) ...
//   if (bad) return RefuseCommandLine("kvtokend", OptionNeedsText(options[0]));
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::platform {

// The exit status of a refused command line.
inline constexpr int kCommandLineRefused = 2;

// The kit's version, as the project is built ("1.0.0").
const char* KitVersion();

// "<program> (KV520 developer kit) <version>\n": what --version prints.
std::string VersionLine(std::string_view program);
// "<program>: <why>\nTry '<program> --help' for more information.\n"
std::string RefusalText(std::string_view program, std::string_view why);
// Prints RefusalText on standard error and answers kCommandLineRefused.
int RefuseCommandLine(std::string_view program, std::string_view why);

// What a command line asks for. --help and --version anywhere win over a refusal.
enum class CommandLineAction { Run, Help, Version, Refuse };
CommandLineAction DecideCommandLine(bool help, bool version, bool refused);
// Prints `help` or the version line on standard output (0), or the refusal `why` on
// standard error (kCommandLineRefused); nothing when the program is to run.
std::optional<int> AnswerCommandLine(CommandLineAction action, std::string_view program, std::string_view help,
                                     std::string_view why);

struct CommandLineOption {
  std::string_view name;   // "--tokens"
  std::string_view value;  // what its value is ("a number"), for the refusal; empty: a flag
};

// "option '<name>' needs <value>": the one wording of an option given without its value or
// with a value that is not what it needs.
std::string OptionNeedsText(const CommandLineOption& option);

class CommandLine {
 public:
  using Action = CommandLineAction;

  // Reads argv[1..argc-1]: --help (-h) and --version anywhere win over anything else;
  // otherwise the first option not among `options`, option without its value or argument
  // that is no option refuses the command line. The program takes no operands.
  CommandLine(int argc, char** argv, std::span<const CommandLineOption> options);

  Action action() const { return action_; }
  // Why the command line is refused (without the program's name).
  const std::string& Refusal() const { return refusal_; }
  // The options given, in order, each with its value ("" for a flag).
  const std::vector<std::pair<std::string, std::string>>& Given() const { return given_; }

  // Prints `help` or the version line on standard output (0), or the refusal on standard
  // error (kCommandLineRefused); nothing when the program is to run.
  std::optional<int> Answer(std::string_view program, std::string_view help) const;

 private:
  Action action_ = Action::Run;
  std::string refusal_;
  std::vector<std::pair<std::string, std::string>> given_;
};

}  // namespace kv::platform
