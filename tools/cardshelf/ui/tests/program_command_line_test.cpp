// The window programs' command line: help and version answer, unknown options and extra
// arguments are refused, the toolkit's options go to QApplication, "--" ends the options.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "ui/program_command_line.h"
#include "ui/testing/x_displays.h"

namespace kv::ui {
namespace {

using Action = ProgramCommandLine::Action;

// Viewer takes at most one operand and tool none, as the refusals of extra arguments below show.
const ProgramUsage kViewer{"viewer", "[IMAGE]", "Shows an image.", 1};
const ProgramUsage kTool{"tool", "", "Does its work in a window.", 0};

// What one ProgramCommandLine reports, copied out so it outlives the parser.
struct Parsed {
  Action action;
  std::string refusal;
  std::vector<std::string> operands;
  std::vector<std::string> toolkit;  // without argv[0]
};

// Builds a main-style argv with the program name first and a null at the end, parses it, and
// checks that the toolkit's argv keeps that name at index 0 and ends in a null at index
// ToolkitArgc().
Parsed Parse(const ProgramUsage& usage, std::vector<std::string> args) {
  args.insert(args.begin(), usage.name);
  std::vector<char*> argv;
  // data() gives writable pointers into args. Nothing is added to args afterwards, so the pointers
  // stay valid while `line` lives.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProgramCommandLine line(static_cast<int>(args.size()), argv.data(), usage);
  // Every result is copied here, before `line` and `args` go out of scope.
  Parsed parsed{line.action(), line.Refusal(), line.Operands(), {}};
  EXPECT_STREQ(line.ToolkitArgv()[0], usage.name);
  EXPECT_EQ(line.ToolkitArgv()[line.ToolkitArgc()], nullptr);
  // Starts at 1 so Parsed.toolkit leaves out argv[0].
  for (int i = 1; i < line.ToolkitArgc(); ++i) parsed.toolkit.emplace_back(line.ToolkitArgv()[i]);
  return parsed;
}

TEST(ProgramCommandLine, ReadsEveryKindOfArgument) {
  struct Case {
    const ProgramUsage* usage;
    std::vector<std::string> args;
    Action action;
    std::string refusal;
    std::vector<std::string> operands;
    std::vector<std::string> toolkit;
  };
  // Each row shows one rule. "--help=yes" is refused, since help takes no value. "-" counts as an
  // argument, not an option. After "--", "--help" and a second "--" are arguments too. A missing
  // or empty toolkit value refuses but keeps the option in the toolkit list. The viewer keeps its
  // first image when it refuses a second.
  const Case cases[] = {
      {&kTool, {}, Action::Run, "", {}, {}},
      {&kTool, {"--help"}, Action::Help, "", {}, {}},
      {&kTool, {"-h"}, Action::Help, "", {}, {}},
      {&kTool, {"--version"}, Action::Version, "", {}, {}},
      {&kTool, {"--bogus"}, Action::Refuse, "unknown option '--bogus'", {}, {}},
      {&kTool, {"-x"}, Action::Refuse, "unknown option '-x'", {}, {}},
      {&kTool, {"--help=yes"}, Action::Refuse, "unknown option '--help=yes'", {}, {}},
      {&kTool, {"extra"}, Action::Refuse, "unexpected argument 'extra'", {}, {}},
      {&kTool, {"-"}, Action::Refuse, "unexpected argument '-'", {}, {}},
      {&kTool, {"--", "--help"}, Action::Refuse, "unexpected argument '--help'", {}, {}},
      // Help answers whatever else the line holds; the first fault is the one reported.
      {&kTool, {"--bogus", "--help"}, Action::Help, "unknown option '--bogus'", {}, {}},
      {&kTool, {"--version", "extra"}, Action::Version, "unexpected argument 'extra'", {}, {}},
      {&kTool, {"a", "--bogus"}, Action::Refuse, "unexpected argument 'a'", {}, {}},
      // The toolkit's own options, with their values, one dash or two, joined or not.
      {&kTool, {"-platform", "offscreen"}, Action::Run, "", {}, {"-platform", "offscreen"}},
      {&kTool, {"--style", "Fusion", "-reverse"}, Action::Run, "", {}, {"--style", "Fusion", "-reverse"}},
      {&kTool, {"-style=Fusion", "-display", ":1"}, Action::Run, "", {}, {"-style=Fusion", "-display", ":1"}},
      {&kTool, {"-platform", "offscreen", "--bogus"}, Action::Refuse, "unknown option '--bogus'", {}, {"-platform", "offscreen"}},
      {&kTool, {"-platform"}, Action::Refuse, "option '-platform' needs a value", {}, {"-platform"}},
      {&kTool, {"-platform", ""}, Action::Refuse, "option '-platform' needs a value", {}, {"-platform"}},
      {&kTool, {"-style="}, Action::Refuse, "unknown option '-style='", {}, {}},
      // One image; "--" lets it start with a dash; a second one is refused.
      {&kViewer, {"card.kvfs"}, Action::Run, "", {"card.kvfs"}, {}},
      {&kViewer, {"--", "-card.kvfs"}, Action::Run, "", {"-card.kvfs"}, {}},
      {&kViewer, {"-platform", "xcb", "--", "-platform"}, Action::Run, "", {"-platform"}, {"-platform", "xcb"}},
      {&kViewer, {"-card.kvfs"}, Action::Refuse, "unknown option '-card.kvfs'", {}, {}},
      {&kViewer, {"a.kvfs", "b.kvfs"}, Action::Refuse, "unexpected argument 'b.kvfs'", {"a.kvfs"}, {}},
      {&kViewer, {"--", "a.kvfs", "--"}, Action::Refuse, "unexpected argument '--'", {"a.kvfs"}, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    // Each argument is prefixed with a space, so the trace reads like the command, e.g. "tool
    // --help".
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(c.usage->name + line);
    const Parsed parsed = Parse(*c.usage, c.args);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.refusal, c.refusal);
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_EQ(parsed.toolkit, c.toolkit);
  }
}

TEST(ProgramCommandLine, TextsNameTheProgramAndItsOperands) {
  std::string viewerHelp;
  {
    std::vector<std::string> args = {"viewer", "--nope"};
    char* argv[] = {args[0].data(), args[1].data(), nullptr};
    ProgramCommandLine line(2, argv, kViewer);
    viewerHelp = line.HelpText();
    // The refusal text names the program, the fault, and a hint line, each line ending in "\n".
    EXPECT_EQ(line.RefusalText(), "viewer: unknown option '--nope'\nTry 'viewer --help' for more information.\n");
    EXPECT_EQ(line.VersionText(), std::string("viewer (KV520 developer kit) ") + platform::KitVersion() + "\n");
  }
  // rfind(..., 0) == 0 checks that the help text starts with the usage line and description.
  EXPECT_EQ(viewerHelp.rfind("Usage: viewer [OPTION]... [IMAGE]\nShows an image.\n", 0), 0u) << viewerHelp;
  EXPECT_NE(viewerHelp.find("--version"), std::string::npos);
  EXPECT_NE(viewerHelp.find("  --  "), std::string::npos);

  char name[] = "tool";
  char* argv[] = {name, nullptr};
  const std::string toolHelp = ProgramCommandLine(1, argv, kTool).HelpText();
  EXPECT_EQ(toolHelp.rfind("Usage: tool [OPTION]...\nDoes its work in a window.\n", 0), 0u) << toolHelp;
  EXPECT_EQ(toolHelp.find("  --  "), std::string::npos);  // nothing to put after "--"
  // Guards the version test above: an empty kit version would make it trivially true.
  EXPECT_STRNE(platform::KitVersion(), "");
}

// The toolkit's -platform, -display and -platformpluginpath options count as the variables
// they stand for (display_environment_test.cpp has the rest); the text is one line with
// the problem.
TEST(ProgramCommandLine, TheToolkitsOptionsSayWhereToShowWindows) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    std::string problem;
  };
  // A display name with nothing accepting connections on it, to provoke the "points to no display"
  // problem.
  const std::string deadX = testing::UnusedXDisplayName();
  // The rows show how options and variables combine. -platform offscreen needs no DISPLAY.
  // --platform xcb overrides QT_QPA_PLATFORM=offscreen. -style does not count as a display option.
  // A platform outside the given plugin list is named with the list. An empty problem means
  // windows can be shown.
  const Case cases[] = {
      {{}, {}, "DISPLAY is not set"},
      {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
      {{"-platform", "offscreen"}, {}, ""},
      {{"--platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, "DISPLAY is not set"},
      {{"--display", deadX}, {}, "-display " + deadX + " points to no display that accepts a connection"},
      {{"-style", "Fusion"}, {}, "DISPLAY is not set"},
      {{"-platform", "wayland"}, {}, "-platform wayland names no platform that Qt has a plugin for (it has offscreen, xcb)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const ProgramCommandLine line(static_cast<int>(args.size()), argv.data(), kTool);
    // The lambda stands in for the environment. It returns null for an unset variable, and its
    // pointers stay valid because `c.environment` lives through the call.
    const std::string problem = line.DisplayProblem(
        [&](const char* name) -> const char* {
          const auto found = c.environment.find(name);
          return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        {"offscreen", "xcb"});
    EXPECT_EQ(problem, c.problem) << ::testing::PrintToString(c.args) << " " << ::testing::PrintToString(c.environment);
  }
  char name[] = "tool";
  char* argv[] = {name, nullptr};
  // The no-display text is a single line: the program name, a fixed lead-in, then the given
  // problem.
  const std::string text = ProgramCommandLine(1, argv, kTool).NoDisplayText("DISPLAY is not set");
  EXPECT_EQ(text.rfind("tool: no display to show windows on: DISPLAY is not set (", 0), 0u) << text;
  // The only newline is the one that ends the text.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

}  // namespace
}  // namespace kv::ui
