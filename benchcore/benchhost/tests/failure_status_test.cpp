// How a script session ends when something fails: options benchhost refuses before it
// writes anything (status 2, the settings file byte for byte as it was), and failures the
// driver reports while a command runs (status 1, the driver's lines, then the error, and
// nothing of the script after it).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flash_program.h"
#include "session_runner.h"
#include "platform/testing/temp_dir.h"
#include "vfs/kv520_vfs.h"

namespace {

using benchhost_test::RunningSession;
using kv::platform::testing::PathOfLength;
using benchhost_test::SessionFolder;
using benchhost_test::WithoutStart;

using benchhost_test::Contents;
using benchhost_test::kExitProgram;

// --card and --folder that the driver could not use: each
// is refused with a line naming what and why, before the driver is started and before
// the settings file is touched.
TEST(FailureStatus, OptionsThatCannotBeUsedAreRefusedBeforeAnythingIsWritten) {
  SessionFolder folder;
  folder.WriteSettingsFile("FilePath=\\\nFileID=0001\n");
  const std::string settingsBefore = Contents(folder.SettingsPath());
  const std::string ini = folder.SettingsPath();
  const std::string left = "; the settings file " + ini + " is left as it is\n";

  const std::string text = folder.PathOf("text.kvfs");
  std::ofstream(text) << "not an image";
  const std::string missing = folder.PathOf("missing.kvfs");
  // A real image whose path is longer than a setting holds: only its length is wrong.
  const std::string longCard = PathOfLength(folder.PathOf("long"), 517, "card.kvfs").string();
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(longCard.c_str()), KV520::VFS_OK);
  const std::string longFolder = "\\" + std::string(499, '1');
  // Never opened: a FIFO nobody writes would hold the start up.
  const std::string fifo = folder.PathOf("fifo.kvfs");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::vector<std::string> arguments;
    std::string expected;  // the whole output; a prefix when it ends in ": "
  };
  const Case cases[] = {
      {{"--card", missing}, "benchhost: --card: " + missing + " does not exist" + left},
      {{"--card", folder.PathOf("")}, "benchhost: --card: " + folder.PathOf("") + " is not a regular file" + left},
      {{"--card", fifo}, "benchhost: --card: " + fifo + " is not a regular file" + left},
      {{"--card", text}, "benchhost: --card: " + text + " is not an image: "},
      {{"--card", longCard},
       "benchhost: --card " + longCard + ": VirtualCardPath is 517 bytes long; a setting holds at most 499 bytes" + left},
      {{"--folder", "\\1000"}, "benchhost: --folder \\1000: the image " + folder.CardPath() + " has no folder \\1000: "},
      {{"--card", missing, "--folder", "\\1000"}, "benchhost: --card: " + missing + " does not exist" + left},
      {{"--folder", longFolder},
       "benchhost: --folder: FilePath is 500 bytes long; a setting holds at most 499 bytes" + left},
  };
  for (const Case& c : cases) {
    const auto result = folder.Run("echo never\n", c.arguments);
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    EXPECT_EQ(result.status, 2);
    if (c.expected.ends_with(": ")) {
      EXPECT_EQ(result.output.substr(0, c.expected.size()), c.expected) << result.output;
      EXPECT_GT(result.output.size(), c.expected.size()) << "the reason follows";
    } else {
      EXPECT_EQ(result.output, c.expected);
    }
    EXPECT_EQ(result.output.find("never"), std::string::npos);
    EXPECT_EQ(Contents(ini), settingsBefore);
  }
  // A card named relative to a current folder removed since names no file at all.
  const auto gone = folder.Run("echo never\n", {"--card", "card.kvfs"}, {.inRemovedFolder = true});
  EXPECT_EQ(gone.status, 2);
  EXPECT_EQ(gone.output,
            "benchhost: --card card.kvfs: cannot name it from the current folder: No such file or directory" + left);
  EXPECT_EQ(Contents(ini), settingsBefore);
  // In a settings folder the driver has never used, a refused card leaves no first-run
  // files either: it is refused before the driver is loaded.
  SessionFolder fresh;
  fresh.UseConfigHome(fresh.PathOf("fresh"));
  EXPECT_EQ(fresh.Run("echo never\n", {"--card", missing}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(fresh.PathOf("fresh")));

  // The longest path a setting holds is written whole and used.
  const std::string longest = PathOfLength(folder.PathOf("longest"), 499, "card.kvfs").string();
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(longest.c_str()), KV520::VFS_OK);
  const auto result = folder.Run(kExitProgram + std::string("go\n"), {"--card", longest});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(Contents(ini).find("VirtualCardPath=" + longest + "\n"), std::string::npos);
}

// A script that cannot be read is named with the system's reason, before the driver is
// loaded: nothing runs and no settings are made.
TEST(FailureStatus, AScriptThatCannotBeReadIsNamedWithTheReason) {
  SessionFolder folder;
  const std::string file = folder.PathOf("plain.bhs");
  std::ofstream(file) << "regs\n";
  struct Case {
    std::string script;
    const char* reason;
  };
  const Case cases[] = {
      {folder.PathOf("missing.bhs"), "No such file or directory"},
      {folder.PathOf(""), "Is a directory"},
      {file + "/session.bhs", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The session's own script comes on standard input, which --script overrides.
    const auto result = folder.Run("echo never\n", {"--script", c.script, "--card", folder.CardPath()},
                                   {.onStandardInput = true});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "benchhost: cannot read the script " + c.script + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder.ConfigHome()));
  }
}

// A settings folder so deep that the first run's default image could not be named whole:
// the driver makes no files, says why, and the session ends with status 1.
TEST(FailureStatus, ASettingsFolderTooDeepForTheDefaultImageMakesNothing) {
  SessionFolder folder;
  const std::string deep = PathOfLength(folder.PathOf("deep"), 495, "home").string();
  std::filesystem::create_directories(deep);
  folder.UseConfigHome(deep);
  const std::string image = deep + "/kv520/KV520.kvfs";
  const auto result = folder.Run("answer box cancel\nregs\necho never\n", {"--no-windows"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("EnumUv351 -> 8051\noutput: *** Error: the default image " + image +
                               " cannot be named in the settings file: VirtualCardPath is " +
                               std::to_string(image.size()) + " bytes long; a setting holds at most 499 bytes\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("never"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_FALSE(std::filesystem::exists(folder.SettingsPath()));
}

// A settings file written by hand with a card path longer than a setting holds: the
// driver names the value and refuses the configuration, and neither the image at the
// path's 499-character prefix nor the one at the whole path is touched.
TEST(FailureStatus, ASettingLongerThanItHoldsIsRefusedNotUsedCut) {
  SessionFolder folder;
  const std::string longCard = PathOfLength(folder.PathOf("long"), 517, "card.kvfs").string();
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(longCard.c_str()), KV520::VFS_OK);
  // The image a reader that cut the value would load: the whole path's first 499 bytes.
  const std::string prefix = longCard.substr(0, 499);
  std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(prefix.c_str()), KV520::VFS_OK);
  const std::string prefixBefore = Contents(prefix);
  const std::string cardBefore = Contents(longCard);
  std::filesystem::create_directories(std::filesystem::path(folder.SettingsPath()).parent_path());
  std::ofstream(folder.SettingsPath(), std::ios::binary) << "[CONFIG]\nVirtualCardPath=" << longCard << "\n";
  const std::string settingsBefore = Contents(folder.SettingsPath());

  const auto result = folder.Run("answer box cancel\n" + std::string(kExitProgram) + "go\n", {"--no-windows"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("output: *** Error: the settings file " + folder.SettingsPath() +
                               " cannot be used: VirtualCardPath is 517 bytes long; a setting holds at most "
                               "499 bytes\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("-Make sure VirtualCardPath is at most 499 bytes long !\\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos) << result.output;
  EXPECT_EQ(Contents(prefix), prefixBefore);
  EXPECT_EQ(Contents(longCard), cardBefore);
  EXPECT_EQ(Contents(folder.SettingsPath()), settingsBefore);
}

// A settings file the driver cannot read, grown past what a settings file holds or a FIFO
// behind a link, is named at initialise with the reason, as a settings folder that cannot
// be trusted is; every key then has its default. Nothing is written to it or made beside
// it, and --card is refused with the same reason.
TEST(FailureStatus, ASettingsFileThatCannotBeReadIsNamedWithTheReason) {
  struct Case {
    const char* name;
    std::string reason;
  };
  const Case cases[] = {
      {"oversized", "it is 2097152 bytes long, more than the 1048576 bytes such a file holds"},
      {"link to a FIFO", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFolder folder;
    const std::string ini = folder.SettingsPath();
    folder.WriteSettingsFile("FileID=0001\n");
    if (c.reason.starts_with("it is")) {
      ASSERT_EQ(::truncate(ini.c_str(), off_t{2} << 20), 0);  // sparse: no disk used
    } else {
      ASSERT_EQ(::mkfifo(folder.PathOf("fifo").c_str(), 0600), 0);
      std::filesystem::remove(ini);
      std::filesystem::create_symlink(folder.PathOf("fifo"), ini);
    }
    const auto result = folder.Run("regs\necho never\n", {"--no-windows"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("EnumUv351 -> 8051\noutput: *** Error: the settings file " + ini + " is not used: " +
                                 c.reason + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos) << result.output;

    const auto named = folder.Run("echo never\n", {"--card", folder.CardPath()});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.output, "benchhost: cannot write the settings file " + ini + ": cannot read " + ini + ": " +
                                c.reason + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(ini).type(), c.reason.starts_with("it is")
                                                               ? std::filesystem::file_type::regular
                                                               : std::filesystem::file_type::symlink);
    if (c.reason.starts_with("it is")) {
      EXPECT_EQ(std::filesystem::file_size(ini), uintmax_t{2} << 20);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ini).parent_path() / "KV520.kvfs"));
  }
}

// The program's _exit cannot save the card (the image's place has become a folder, where
// no file can be renamed): the run ends as after every _exit, and the script with it.
TEST(FailureStatus, AnExitThatCannotSaveTheCardEndsTheScript) {
  SessionFolder folder;
  RunningSession session(folder);
  session.Send(kExitProgram);
  ASSERT_TRUE(session.WaitFor("write code 0x0000 -> 0"));
  std::filesystem::remove(folder.CardPath());
  std::filesystem::create_directory(folder.CardPath());
  session.Send("go\necho never\n");
  const auto result = session.Finish();
  EXPECT_EQ(result.status, 1);
  const std::string tail = result.output.substr(result.output.find("> go\n"));
  // Why the save failed, then the driver's error line with the image library's text.
  const std::string line = "> go\noutput: *** Error: cannot open " + folder.CardPath() +
                           " for writing: Is a directory\noutput: *** _exit error :";
  EXPECT_EQ(tail.substr(0, line.size()), line) << tail;
  EXPECT_EQ(tail.substr(tail.find('\n', line.size())),
            "\ngo -> 0, PC 0x0006\nposted: stop debugging (5)\nerror: saving the virtual card at _exit failed\n");
  EXPECT_EQ(tail.find("never"), std::string::npos) << tail;
}

// A reset whose card has gone since the start: the reset goes on as the IDE expects, the
// script ends after it.
TEST(FailureStatus, AResetWhoseCardCannotBeLoadedEndsTheScript) {
  SessionFolder folder;
  RunningSession session(folder, {"--card", folder.CardPath(), "--no-windows"});
  session.Send("echo started\n");
  ASSERT_TRUE(session.WaitFor("\nstarted\n"));
  std::filesystem::remove(folder.CardPath());
  session.Send("answer box cancel\nreset\necho never\n");
  const auto result = session.Finish();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("-Make sure the virtual file system is exist ! \\n \\nWould you want to setup it ? -> "
                               "Cancel\ncommand: U $\\n\ndialog: input data (256 bytes offered): closed without an "
                               "answer\nreset -> 0\nerror: loading the virtual card at reset failed\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("never"), std::string::npos);
}

// A whole debugging round of a program that answers the input dialog with no bytes, as the
// sanitizer build runs it too: input answered before the reset that asks for it, the
// program loaded from Intel-HEX, a run to its _exit, which saves the card.
TEST(FailureStatus, ARoundWithAnEmptyInputAnswerRunsToExit) {
  SessionFolder folder;
  const std::string hex = folder.PathOf("exit.hex");
  benchhost_test::WriteHexFile(hex, {{0x0000, {0x74, 0x2A, 0x12, 0xFF, 0x00, 0x12, 0xFF, 0x01, 0x80, 0xFE}}});
  const auto result = folder.Run("answer input ok\nload " + hex + "\nreset\nmem xdata 0x800 2\ngo\nregacc read 20\n");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(WithoutStart(result.output), "> answer input ok\n> load " + hex +
                                             "\nloaded 10 bytes in 1 chunks\n> reset\ncommand: U $\\n\n"
                                             "dialog: input data (256 bytes offered): OK, 0 bytes: \n"
                                             "reset -> 0\n> mem xdata 0x800 2\n"
                                             "mem xdata 0x0800 2 -> 0 (error address 0x00000000)\n  0800: 00 00\n"
                                             "> go\ngo -> 0, PC 0x0008\nposted: stop debugging (5)\n"
                                             "> regacc read 20\nregacc read 20 -> 0, 0x2A\n");
  KV520::CKV520Vfs saved;
  EXPECT_EQ(saved.Load(folder.CardPath().c_str()), KV520::VFS_OK) << "the _exit save";
}

}  // namespace
