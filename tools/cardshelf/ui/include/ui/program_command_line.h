// The command line of the kit's window programs, read before the toolkit starts: --help
// and --version answer at once, an unknown option or an extra argument is refused (exit
// status 2), and the toolkit's own options (-platform NAME, -style NAME, -display HOST,
// ...) are set apart for QApplication. Nothing is written and no window opens before the
// command line is accepted. The version line and the refusal are those of every program
// of the kit (platform/command_line.h). A program with no display to open its windows on,
// none named or the one named not there, says so in one line and ends with status 1 (the
// toolkit would abort with a signal).
//
//   int main(int argc, char** argv) {
//     kv::ui::ProgramCommandLine line(argc, argv, {"cardshelf", "[IMAGE]", "Opens ...", 1});
//     if (const auto status = line.Answer()) return *status;
//     QApplication application(line.ToolkitArgc(), line.ToolkitArgv());
//     ... line.Operands() ...
//   }
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "ui/display_environment.h"

namespace kv::ui {

// The exit status of a window program that has no display.
inline constexpr int kNoDisplayStatus = 1;

struct ProgramUsage {
  const char* name;         // the program's file name, as typed
  const char* operands;     // the usage line's operands ("" or "[IMAGE]")
  const char* description;  // one or more lines on what the program does
  int maxOperands;          // arguments that are not options, at most
};

class ProgramCommandLine {
 public:
  using Action = platform::CommandLineAction;

  // Reads argv[1..argc-1]. "--" ends the options: every argument after it is an operand,
  // also one that starts with "-".
  ProgramCommandLine(int argc, char** argv, const ProgramUsage& usage);

  Action action() const { return action_; }
  // Why the command line was refused (without the program's name).
  const std::string& Refusal() const { return refusal_; }
  // The arguments that are neither options nor their values, in order.
  const std::vector<std::string>& Operands() const { return operands_; }

  // The usage text (--help), the version line (--version) and the refusal as printed.
  std::string HelpText() const;
  std::string VersionText() const;
  std::string RefusalText() const;

  // Why the toolkit would have nowhere to show windows, with the -platform and -display
  // options, `environment` and the platform `plugins` Qt has (ui/display_environment.h);
  // empty when it has a display.
  std::string DisplayProblem(const EnvironmentLookup& environment, const PlatformPlugins& plugins) const;
  // "<program>: no display to show windows on: <problem> (...)\n", one line.
  std::string NoDisplayText(const std::string& problem) const;

  // Prints the help or version on standard output, or the refusal on standard error, and
  // answers the exit status (0, or 2 for a refusal); without a display (DisplayProblem of
  // the process's environment), prints NoDisplayText on standard error and answers
  // kNoDisplayStatus; nothing when the program is to run.
  std::optional<int> Answer() const;

  // argv[0] and the toolkit's own options with their values, for QApplication; the
  // pointers stay valid while this object lives (QApplication keeps them).
  int& ToolkitArgc() { return toolkitArgc_; }
  char** ToolkitArgv() { return toolkitArgv_.data(); }

 private:
  ProgramUsage usage_;
  Action action_ = Action::Run;
  std::string refusal_;
  std::vector<std::string> operands_;
  std::vector<char*> toolkitArgv_;
  int toolkitArgc_ = 0;
  ToolkitDisplayOptions toolkitDisplay_;  // -platform, -display and -platformpluginpath
};

}  // namespace kv::ui
