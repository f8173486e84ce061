// The kit's programs' command-line answers, and the option reader of those without a window.
#include "platform/command_line.h"

#include <algorithm>
#include <cstdio>

namespace kv::platform {

const char* KitVersion() { return KV_KIT_VERSION; }

std::string VersionLine(std::string_view program) {
  // For a program named "kvtool" this gives "kvtool (KV520 developer kit) " followed by
  // KitVersion() and a newline.
  std::string line(program);
  line.append(" (KV520 developer kit) ").append(KitVersion()).append("\n");
  return line;
}

// Two lines: the reason prefixed by the program's name, then a pointer to the same program's
// --help.
std::string RefusalText(std::string_view program, std::string_view why) {
  std::string text(program);
  text.append(": ").append(why).append("\nTry '").append(program).append(" --help' for more information.\n");
  return text;
}

int RefuseCommandLine(std::string_view program, std::string_view why) {
  std::fputs(RefusalText(program, why).c_str(), stderr);
  return kCommandLineRefused;
}

// Help outranks version, and both outrank a refusal, so "--bogus --version --help" prints the help
// and succeeds.
CommandLineAction DecideCommandLine(bool help, bool version, bool refused) {
  if (help) return CommandLineAction::Help;
  if (version) return CommandLineAction::Version;
  return refused ? CommandLineAction::Refuse : CommandLineAction::Run;
}

// Only Run gives nullopt, meaning the caller goes on with its work; every other action yields the
// exit code to return, 0 after help or version on stdout, kCommandLineRefused after the refusal on
// stderr.
std::optional<int> AnswerCommandLine(CommandLineAction action, std::string_view program, std::string_view help,
                                     std::string_view why) {
  switch (action) {
    case CommandLineAction::Run:
      return std::nullopt;
    case CommandLineAction::Help:
      std::fwrite(help.data(), 1, help.size(), stdout);
      return 0;
    case CommandLineAction::Version:
      std::fputs(VersionLine(program).c_str(), stdout);
      return 0;
    case CommandLineAction::Refuse:
      return RefuseCommandLine(program, why);
  }
  // Reached only by a value outside the four enumerators.
  return kCommandLineRefused;
}

std::string OptionNeedsText(const CommandLineOption& option) {
  std::string text("option '");
  text.append(option.name).append("' needs ").append(option.value);
  return text;
}

CommandLine::CommandLine(int argc, char** argv, std::span<const CommandLineOption> options) {
  bool help = false, version = false;
  // Only the first refusal is kept, so the message names the earliest bad argument.
  const auto refuse = [this](std::string why) {
    if (refusal_.empty()) refusal_ = std::move(why);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    // A lone "-" and any argument not starting with '-' are positional, and no positional argument
    // is accepted.
    if (arg.size() < 2 || arg[0] != '-') {
      refuse("unexpected argument '" + std::string(arg) + "'");
      continue;
    }
    // Names match whole, so an "--out=file" form is unknown.
    const auto option = std::find_if(options.begin(), options.end(),
                                      [&](const CommandLineOption& o) { return o.name == arg; });
    if (option == options.end()) {
      refuse("unknown option '" + std::string(arg) + "'");
    } else if (option->value.empty()) {
      given_.emplace_back(arg, "");
    } else if (i + 1 < argc) {
      // The next argument is taken as the value even when it looks like an option: "--out --help"
      // gives "--help" as the value.
      given_.emplace_back(arg, argv[++i]);
    } else {
      refuse(OptionNeedsText(*option));
    }
  }
  // Decided after the whole line is read, so a later --help still overrides an earlier error.
  action_ = DecideCommandLine(help, version, !refusal_.empty());
}

std::optional<int> CommandLine::Answer(std::string_view program, std::string_view help) const {
  return AnswerCommandLine(action_, program, help, refusal_);
}

}  // namespace kv::platform
