// Programs get their arguments as they stand; xdg-open is the one found on PATH.
#include "platform/shell.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "platform/testing/temp_dir.h"

namespace kv::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A stand-in program on PATH that writes its arguments, NUL-terminated, to <folder>/args
// and exits with `status`. It needs nothing from PATH itself.
void InstallStandIn(const std::filesystem::path& folder, const std::string& name, int status) {
  // The file's mode becomes owner read, write and execute and nothing else; without the execute
  // bit a PATH search would not start it.
  const auto path = folder / name;
  std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"${0%/*}/args\"\nexit " << status << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Splits at NUL, so an argument that holds a newline ("x\ny") stays whole, and a bare NUL gives an
// empty argument. With no args file the list is empty.
std::vector<std::string> RecordedArguments(const std::filesystem::path& folder) {
  std::ifstream in(folder / "args", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

// Each string would change or break the arguments if a shell read it: substitution, a command
// list, quotes, a newline, an empty word and a glob. They must arrive byte for byte, and the exit
// status 3 must come back.
TEST(RunProgram, PassesArgumentsUnchangedAndGivesTheExitStatus) {
  TempDir bin;
  InstallStandIn(bin.Path(), "stand-in", 3);
  ScopedEnv path("PATH", bin.Path().string());
  const std::vector<std::string> hostile = {"$(touch pwned)", "a; rm -rf ~", "`id`", "\"'\\", "x\ny", "", "*"};
  std::vector<std::string> argv = {"stand-in"};
  argv.insert(argv.end(), hostile.begin(), hostile.end());
  EXPECT_EQ(RunProgram(argv), 3);
  EXPECT_EQ(RecordedArguments(bin.Path()), hostile);
  // "pwned" is relative, so this looks in the test's working directory, where a shell would have
  // run touch.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// An empty argument list has no program to run and gives no status either.
TEST(RunProgram, AProgramThatIsNotThereIsNotStarted) {
  TempDir bin;
  ScopedEnv path("PATH", bin.Path().string());
  EXPECT_EQ(RunProgram({"no-such-program"}), std::nullopt);
  EXPECT_EQ(RunProgram({}), std::nullopt);
}

TEST(ProgramOutput, GivesWhatAProgramWroteOnlyWhenItSucceeded) {
  TempDir bin;
  ScopedEnv path("PATH", bin.Path().string());
  // Each call rewrites the same talker, so the next ProgramOutput runs the script with the new
  // exit status.
  const auto write = [&](int status) {
    std::ofstream(bin.Path() / "talker") << "#!/bin/sh\nprintf '%s|' \"$@\"\nexit " << status << "\n";
    std::filesystem::permissions(bin.Path() / "talker", std::filesystem::perms::owner_all);
  };
  write(0);
  // "$HOME" comes back unexpanded, so no shell stood between the call and the program.
  EXPECT_EQ(ProgramOutput({"talker", "a b", "$HOME"}), "a b|$HOME|");
  write(1);
  EXPECT_EQ(ProgramOutput({"talker", "x"}), std::nullopt);
  EXPECT_EQ(ProgramOutput({"no-such-program"}), std::nullopt);
}

// Spaces and question marks in the target reach xdg-open as one argument; its exit status 4 turns
// into false.
TEST(ShellOpen, HandsTheTargetToXdgOpenAndReportsItsResult) {
  TempDir bin;
  ScopedEnv path("PATH", bin.Path().string());
  InstallStandIn(bin.Path(), "xdg-open", 0);
  EXPECT_TRUE(ShellOpen("mailto:someone@example.com?subject=a b?"));
  EXPECT_EQ(RecordedArguments(bin.Path()), std::vector<std::string>{"mailto:someone@example.com?subject=a b?"});
  InstallStandIn(bin.Path(), "xdg-open", 4);
  EXPECT_FALSE(ShellOpen("/nowhere"));
}

}  // namespace
}  // namespace kv::platform
