// The window programs' command line: their own options, the toolkit's, and operands.
#include "ui/program_command_line.h"

#include "platform/command_line.h"
#include "ui/display_environment.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace kv::ui {
namespace {

// Options that QApplication takes from the command line itself (QGuiApplication,
// QApplication and the X11 platform plugin). Each is also accepted with two dashes.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
    "title",    "qwindowicon",        "icon",          "style",  "stylesheet",      "session",  "display",
    "name",     "visual"};
// These flags take no value and are passed to the toolkit exactly as given.
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "testability"};
// Written as one argument, "-style=fusion".
constexpr std::string_view kToolkitOptionsWithJoinedValue[] = {"style=", "stylesheet=", "qmljsdebugger="};

bool Contains(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The name must be longer than the prefix. "style=fusion" matches, while a bare "style=" does not
// and ends up refused as an unknown option.
bool StartsWithAny(std::span<const std::string_view> prefixes, std::string_view name) {
  for (std::string_view p : prefixes) {
    if (name.substr(0, p.size()) == p && name.size() > p.size()) return true;
  }
  return false;
}

}  // namespace

ProgramCommandLine::ProgramCommandLine(int argc, char** argv, const ProgramUsage& usage) : usage_(usage) {
  // The toolkit's argument list always begins with a program name, taking usage.name when argc is
  // 0.
  toolkitArgv_.push_back(argc > 0 ? argv[0] : const_cast<char*>(usage.name));
  bool help = false, version = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" counts as an operand, and after "--" every argument is one, even one that starts
    // with a dash.
    const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      // Operands past maxOperands are dropped. Only the first refusal of any kind is kept, so a
      // later error never replaces an earlier one.
      if (static_cast<int>(operands_.size()) < usage.maxOperands) {
        operands_.emplace_back(arg);
      } else if (refusal_.empty()) {
        refusal_ = "unexpected argument '" + std::string(arg) + "'";
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      // The toolkit's options, with one dash or two.
      const std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
      if (Contains(kToolkitOptionsWithValue, name)) {
        toolkitArgv_.push_back(argv[i]);
        // Qt aborts on a platform list that names nothing.
        if (i + 1 < argc && !(name == "platform" && *argv[i + 1] == '\0')) {
          toolkitArgv_.push_back(argv[++i]);
          // These three values are kept for the display check that runs before QApplication
          // exists.
          if (name == "platform") toolkitDisplay_.platform = argv[i];
          if (name == "display") toolkitDisplay_.display = argv[i];
          if (name == "platformpluginpath") toolkitDisplay_.pluginPath = argv[i];
        } else if (refusal_.empty()) {
          refusal_ = "option '" + std::string(arg) + "' needs a value";
        }
      } else if (Contains(kToolkitFlags, name) || StartsWithAny(kToolkitOptionsWithJoinedValue, name)) {
        toolkitArgv_.push_back(argv[i]);
      } else if (refusal_.empty()) {
        refusal_ = "unknown option '" + std::string(arg) + "'";
      }
    }
  }
  // toolkitArgc_ leaves out the trailing nullptr, as a C argv's count does.
  toolkitArgc_ = static_cast<int>(toolkitArgv_.size());
  toolkitArgv_.push_back(nullptr);
  // The action is decided only after the whole scan, so a --help after a bad option is still seen.
  action_ = platform::DecideCommandLine(help, version, !refusal_.empty());
}

std::string ProgramCommandLine::HelpText() const {
  std::string text = "Usage: ";
  text.append(usage_.name).append(" [OPTION]...");
  // The operand text is appended only when usage_.operands is not empty.
  if (*usage_.operands != '\0') text.append(" ").append(usage_.operands);
  text.append("\n").append(usage_.description).append("\n\nOptions:\n");
  text += "  -h, --help     show this help and exit\n";
  text += "      --version  show the version of the KV520 developer kit and exit\n";
  // The "--" line is shown only when operands are allowed, although "--" is accepted either way.
  if (usage_.maxOperands > 0) text += "      --         end of options: the arguments after it are never options\n";
  text += "Qt's own options (-platform NAME, -style NAME, -display HOST, ...) are accepted too.\n";
  return text;
}

std::string ProgramCommandLine::VersionText() const { return platform::VersionLine(usage_.name); }

std::string ProgramCommandLine::RefusalText() const { return platform::RefusalText(usage_.name, refusal_); }

std::string ProgramCommandLine::DisplayProblem(const EnvironmentLookup& environment,
                                               const PlatformPlugins& plugins) const {
  return ui::DisplayProblem(environment, toolkitDisplay_, plugins);
}

std::string ProgramCommandLine::NoDisplayText(const std::string& problem) const {
  return std::string(usage_.name) + ": no display to show windows on: " + problem +
         " (start it from a desktop session, or set QT_QPA_PLATFORM=offscreen to run it without showing windows)\n";
}

std::optional<int> ProgramCommandLine::Answer() const {
  // The help text is built only for the Help action. Any status from AnswerCommandLine is returned
  // before the display check runs.
  if (auto status = platform::AnswerCommandLine(action_, usage_.name, action_ == Action::Help ? HelpText() : "", refusal_))
    return status;
  // Checked here, before QApplication: without a display Qt ends the program with an abort
  // and a paragraph about reinstalling it.
  if (const std::string problem = ui::DisplayProblem(toolkitDisplay_); !problem.empty()) {
    std::fputs(NoDisplayText(problem).c_str(), stderr);
    // A std::nullopt return means the command line and the display both allow the program to go on
    // and start.
    return kNoDisplayStatus;
  }
  return std::nullopt;
}

}  // namespace kv::ui
