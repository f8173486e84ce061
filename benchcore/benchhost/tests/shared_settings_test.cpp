// Sessions that share one settings folder: a card is saved only into the image it was
// loaded from, whatever another session made the settings name since; two starts that
// change different keys at the same time both keep their change; and a settings folder
// that other users control is neither read nor written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash_program.h"
#include "platform/ini_file.h"
#include "session_runner.h"
#include "vfs/kv520_vfs.h"

namespace {

using benchhost_test::RunningSession;
using benchhost_test::SessionFolder;

using benchhost_test::Contents;

// An image holding a data file 0B01 of eight bytes, and optionally the folder 1000.
void MakeImage(const std::string& path, bool withFolder = false) {
  KV520::CKV520Vfs image(0);
  ASSERT_EQ(image.NewFile(0x0B01, KV520::FILE_TYPE_DATA, 8), KV520::VFS_OK);
  if (withFolder) {
    ASSERT_EQ(image.CreateFolder(0x1000, 0x400), KV520::VFS_OK);
  }
  ASSERT_EQ(image.Save(path.c_str()), KV520::VFS_OK);
}

// _create (mode 1) of a 16-byte data file 0A01, its handle to DATA 0x30; _exit; SJMP $.
const char* const kCreateAndExit =
    "write code 0 0x12 0xFF 0x00 0x74 0x0A 0x24 0x00 0x74 0x01 0x24 0x01 0x74 0x00 0x24 0x02 0x74 0x10 0x24 0x03 "
    "0x74 0x01 0x24 0x04 0x74 0x01 0x24 0x05 0x74 0x00 0x24 0x06 0x74 0x00 0x24 0x07 0x74 0x30 0x24 0x08 "
    "0x12 0xFF 0x20 0x12 0xFF 0x01 0x80 0xFE\n";

// Session A works on X; session B starts on Y in the same settings folder while A runs.
// A's _exit and A's flash download then save A's card into X, and Y stays as it was.
TEST(SharedSettings, ACardIsSavedIntoTheImageItWasLoadedFromNotTheOneNamedSince) {
  SessionFolder folder;
  const std::string x = folder.CardPath();
  const std::string y = folder.PathOf("y.kvfs");
  MakeImage(y);
  const std::string yBefore = Contents(y);
  const std::string hex = folder.PathOf("program.hex");
  benchhost_test::WriteHexFile(hex, benchhost_test::TwoPartProgram());

  RunningSession a(folder, {"--card", x});
  a.Send("echo A works on X\n");
  ASSERT_TRUE(a.WaitFor("\nA works on X\n"));

  const auto b = folder.Run("echo B works on Y\n", {"--card", y});
  ASSERT_EQ(b.status, 0) << b.output;
  ASSERT_EQ(kv::platform::GetProfileString(folder.SettingsPath(), "CONFIG", "VirtualCardPath", ""), y);

  a.Send(std::string(kCreateAndExit) + "go\ndownload " + hex + "\n");
  const auto result = a.Finish();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("posted: stop debugging (5)\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("flash output: Flash Write Done: 4352 bytes programmed.\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("output: *"), std::string::npos) << result.output;

  EXPECT_EQ(Contents(y), yBefore);
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(x.c_str()), KV520::VFS_OK);
  const KV520::CFileHeader* created = saved.FindFile(0x0A01);
  ASSERT_NE(created, nullptr) << "the _exit save";
  EXPECT_EQ(created->GetSize(), 16u);
  bool found = false;
  EXPECT_EQ(benchhost_test::ProgramFile(x, "\\", 0x0001, found),
            benchhost_test::Flat(benchhost_test::TwoPartProgram(), 0x1100));
  EXPECT_TRUE(found) << "the download's save";
}

// A driver whose initialise was cancelled never loaded a card: the script ends there, and
// the image the settings name keeps what it holds.
TEST(SharedSettings, ACancelledInitialiseEndsTheScriptAndKeepsTheCard) {
  SessionFolder folder;
  MakeImage(folder.CardPath());
  const std::string before = Contents(folder.CardPath());
  folder.WriteSettingsFile("FileID=01\n");  // a problem: the check offers the setup dialog
  const auto result = folder.Run("answer box cancel\nwrite code 0 0x12 0xFF 0x01 0x80 0xFE\ngo\n", {"--no-windows"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("go ->"), std::string::npos) << result.output;
  EXPECT_EQ(Contents(folder.CardPath()), before);
}

// Two starts at once on one settings folder, one naming the card and one the folder:
// each changes only its key under the file's lock, so both changes are there every time,
// also when the two run with different runtime folders (a desktop and an ssh session).
TEST(SharedSettings, TwoStartsAtOnceChangingDifferentKeysBothKeepTheirChange) {
  for (int round = 0; round < 20; ++round) {
    SessionFolder folder;
    MakeImage(folder.CardPath(), true);
    const std::string other = folder.PathOf("other.kvfs");
    MakeImage(other, true);
    folder.WriteSettingsFile("FilePath=\\\nFileID=0001\nRealCard=0\nCardPassword=1234\n");
    const bool sameRuntime = round % 2 == 0;

    std::optional<kv::platform::testing::ScopedEnv> runtime;
    runtime.emplace("KV520_RUNTIME_DIR", folder.PathOf("run-card"));
    RunningSession card(folder, {"--card", other});
    if (!sameRuntime) runtime.emplace("KV520_RUNTIME_DIR", folder.PathOf("run-folder"));
    RunningSession path(folder, {"--folder", "\\1000"});
    runtime.reset();
    const auto cardResult = card.Finish();
    const auto pathResult = path.Finish();
    ASSERT_EQ(cardResult.status, 0) << cardResult.output;
    ASSERT_EQ(pathResult.status, 0) << pathResult.output;

    const auto ini = kv::platform::LoadIniFile(folder.SettingsPath());
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->GetString("CONFIG", "VirtualCardPath", ""), other) << "round " << round;
    EXPECT_EQ(ini->GetString("CONFIG", "FilePath", ""), "\\1000") << "round " << round;
    EXPECT_EQ(ini->GetString("CONFIG", "CardPassword", ""), "1234") << "round " << round;
  }
}

// A settings folder that other users may write in, or that another user owns, holding
// settings that name someone else's image: nothing is read from it (the download finds
// no card) and nothing is written into it, each with the reason.
TEST(SharedSettings, ASettingsFolderOthersControlIsNeitherReadNorWritten) {
  struct Case {
    const char* name;
    bool otherUser;  // given to another user, else opened to everyone
    const char* reason;
  };
  for (const Case& c : {Case{"open", false, "can be changed by other users (its group and others may write in it)"},
                        Case{"foreign", true, "belongs to another user"}}) {
    if (c.otherUser && ::geteuid() != 0) continue;  // giving a folder away needs root
    SessionFolder folder;
    const std::string theirs = folder.PathOf("theirs.kvfs");
    MakeImage(theirs);
    const std::string theirsBefore = Contents(theirs);
    const std::string config = std::filesystem::path(folder.SettingsPath()).parent_path().string();
    std::filesystem::create_directories(config);
    std::ofstream(folder.SettingsPath(), std::ios::binary) << "[CONFIG]\nVirtualCardPath=" << theirs << "\n";
    if (c.otherUser) {
      ASSERT_EQ(::chown(config.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(config.c_str(), 0777), 0);
    }
    const std::string iniBefore = Contents(folder.SettingsPath());
    const std::string hex = folder.PathOf("program.hex");
    benchhost_test::WriteHexFile(hex, benchhost_test::TwoPartProgram());

    const auto download = folder.Run("download " + hex + "\n", {"--no-windows"});
    EXPECT_NE(download.output.find("output: *** Error: the settings file " + folder.SettingsPath() +
                                   " is not used: " + config + " " + c.reason + "\n"),
              std::string::npos)
        << c.name << "\n"
        << download.output;
    EXPECT_EQ(download.status, 1) << c.name;
    EXPECT_NE(download.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos)
        << c.name << "\n"
        << download.output;
    EXPECT_EQ(download.output.find("flash prepare"), std::string::npos) << c.name << "\n" << download.output;

    const auto named = folder.Run("echo never\n", {"--card", folder.CardPath()});
    EXPECT_EQ(named.status, 2) << c.name;
    EXPECT_EQ(named.output, "benchhost: cannot write the settings file " + folder.SettingsPath() +
                                ": the settings folder cannot be used: " + config + " " + c.reason + "\n")
        << c.name;

    EXPECT_EQ(Contents(theirs), theirsBefore) << c.name;
    EXPECT_EQ(Contents(folder.SettingsPath()), iniBefore) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config) / "KV520.kvfs")) << c.name;
  }
}

}  // namespace
