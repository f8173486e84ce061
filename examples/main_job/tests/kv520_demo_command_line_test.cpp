// kv520-demo's command line as the kit's programs answer it, and the steps that fail before
// any token is looked for naming the file and the reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/command_line_checks.h"
#include "platform/testing/temp_dir.h"
#include "vfs/kv520_vfs.h"

namespace {

using kv::platform::testing::CommandLineCase;
using kv::platform::testing::ExpectCommandLineAnswers;
using kv::platform::testing::RunInFreshHome;
using Outcome = CommandLineCase::Outcome;

std::string Refused(const std::string& why) {
  return "kv520-demo: " + why + "\nTry 'kv520-demo --help' for more information.\n";
}

TEST(Kv520Demo, CommandLineIsAnsweredAsByTheKitsPrograms) {
  const std::string usage = "Usage: kv520-demo [--] PROGRAM.BIN IMAGE.KVFS INPUT...\n";
  const std::string operands = "needs a program file, an image file and at least one input";
  const std::vector<CommandLineCase> cases = {
      {{"--help"}, Outcome::Help, usage},
      {{"-h"}, Outcome::Help, usage},
      {{"prog.bin", "image.kvfs", "hi", "--help"}, Outcome::Help, usage},
      {{"--version"}, Outcome::Version, kv::platform::VersionLine("kv520-demo")},
      {{"--bogus", "--version"}, Outcome::Version, kv::platform::VersionLine("kv520-demo")},
      {{"--bogus", "prog.bin", "image.kvfs", "hi"}, Outcome::Refused, Refused("unknown option '--bogus'")},
      {{}, Outcome::Refused, Refused(operands)},
      {{"prog.bin", "image.kvfs"}, Outcome::Refused, Refused(operands)},
      {{"prog.bin", "image.kvfs", "--"}, Outcome::Refused, Refused(operands)},
  };
  ExpectCommandLineAnswers(KV520_DEMO_PROGRAM, cases);
}

// The program file and the image are named with the reason, in the tool's own words, and
// nothing is left behind.
TEST(Kv520Demo, AFileThatCannotBeUsedIsNamedWithTheReason) {
  kv::platform::testing::TempDir dir;
  const std::string program = (dir.Path() / "prog.bin").string();
  std::ofstream(program) << "\x80\xFE";
  // An endless device, a device behind a link and a FIFO nobody writes: none is opened.
  const std::string toNull = (dir.Path() / "to-null.bin").string();
  std::filesystem::create_symlink("/dev/null", toNull);
  const std::string fifo = (dir.Path() / "fifo.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{program, "/nonexistent/x.kvfs", "hi"},
       "kv520-demo: creating the image failed: cannot open /nonexistent/x.kvfs for writing: No such file or "
       "directory\n"},
      {{program, dir.Path().string(), "hi"},
       "kv520-demo: creating the image failed: cannot open " + dir.Path().string() +
           " for writing: Is a directory\n"},
      {{"/nonexistent/prog.bin", "x.kvfs", "hi"},
       "kv520-demo: creating the image failed: cannot read /nonexistent/prog.bin: No such file or directory\n"},
      {{dir.Path().string(), "x.kvfs", "hi"},
       "kv520-demo: creating the image failed: cannot read " + dir.Path().string() + ": Is a directory\n"},
      {{"/dev/zero", "x.kvfs", "hi"}, "kv520-demo: creating the image failed: cannot read /dev/zero: not a regular file\n"},
      {{toNull, "x.kvfs", "hi"}, "kv520-demo: creating the image failed: cannot read " + toNull + ": not a regular file\n"},
      {{fifo, "x.kvfs", "hi"}, "kv520-demo: creating the image failed: cannot read " + fifo + ": not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto run = RunInFreshHome(KV520_DEMO_PROGRAM, c.args);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.written, std::vector<std::string>{});
  }
}

// A program larger than a new image's root holds is named with its size and the largest
// program the image takes, which is exactly what the image library takes.
TEST(Kv520Demo, AProgramLargerThanTheImageHoldsIsNamedWithItsSizeAndTheLimit) {
  kv::platform::testing::TempDir dir;
  uint32_t largest = 0;
  for (KV520::CKV520Vfs image(0); image.NewFile(0x0001, KV520::FILE_TYPE_EXE, largest + 1) == KV520::VFS_OK;
       image.RemoveFile(0x0001))
    ++largest;
  const std::string image = (dir.Path() / "x.kvfs").string();
  for (const uint64_t size : {uint64_t{largest} + 1, uint64_t{1} << 32}) {
    SCOPED_TRACE(size);
    const std::string program = (dir.Path() / "big.bin").string();
    std::ofstream(program, std::ios::binary) << "\x80";
    ASSERT_EQ(::truncate(program.c_str(), static_cast<off_t>(size)), 0);  // sparse: no disk used
    const auto run = RunInFreshHome(KV520_DEMO_PROGRAM, {program, image, "hi"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "kv520-demo: creating the image failed: " + program + " is " + std::to_string(size) +
                           " bytes long; a program in the image holds at most " + std::to_string(largest) +
                           " bytes\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(image));
  }
}

}  // namespace
