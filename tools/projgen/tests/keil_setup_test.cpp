// The IDE set-up: the driver entry in Tools.ini byte for byte, the key search, the
// installation candidates and whole set-ups on fake installation trees.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/file_lock.h"
#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "projgen/keil_setup.h"
#include "scripted_prompts.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;
using testing::KitFixture;
using testing::ReadFile;
using testing::ScriptedPrompts;
using testing::WriteFile;

const std::string kEntry = "BIN\\Benchcore.dll(\"KV520 Simulator\")";

std::string Keys(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "TDRV" + std::string(1, static_cast<char>(48 + i)) + "=BIN\\D" + std::to_string(i) + ".DLL(\"D\")\r\n";
  return text;
}

TEST(DriverKey, SkipsCharactersAProfileKeyCannotHold) {
  EXPECT_EQ(DriverKey(0), "TDRV0");
  EXPECT_EQ(DriverKey(10), "TDRV:");
  EXPECT_EQ(DriverKey(13), std::nullopt);  // '='
  EXPECT_EQ(DriverKey(78), "TDRV~");
  EXPECT_EQ(DriverKey(79), std::nullopt);  // 0x7F
  EXPECT_EQ(DriverKey(208), std::nullopt);  // NUL
  EXPECT_EQ(DriverKey(218), std::nullopt);  // line feed
  EXPECT_EQ(DriverKey(240), std::nullopt);  // blank
  EXPECT_EQ(DriverKey(241), "TDRV!");
  int valid = 0;
  for (int i = 0; i < 256; ++i) valid += DriverKey(i).has_value();
  EXPECT_EQ(valid, 93);
}

TEST(RegisterDriver, ToolsIniTables) {
  const std::string head = "[UV2]\r\nORGANIZATION=\"Tolvane\"\r\n[C51]\r\nPATH=\"C:\\Keil\\C51\\\"\r\n";
  const std::string tail = "[A51]\r\nTDRV0=keep\r\n";
  struct Case {
    const char* what;
    std::optional<std::string> before;  // nothing: no file
    std::string after;
    DriverEntryResult result;
  } cases[] = {
      {"no entry", head + tail, head + "TDRV0=" + kEntry + "\r\n" + tail, DriverEntryResult::Written},
      {"entries 0-2 used", head + Keys(3) + tail, head + Keys(3) + "TDRV3=" + kEntry + "\r\n" + tail,
       DriverEntryResult::Written},
      {"already present above a free key", head + "TDRV4=" + kEntry + "\r\n" + tail,
       head + "TDRV4=" + kEntry + "\r\n" + tail, DriverEntryResult::AlreadyPresent},
      {"same file, other name", head + "TDRV0=BIN\\Benchcore.dll(\"Other\")\r\n",
       head + "TDRV0=BIN\\Benchcore.dll(\"Other\")\r\nTDRV1=" + kEntry + "\r\n", DriverEntryResult::Written},
      {"empty key between used ones", head + "TDRV0=A\r\nTDRV1 =\r\nTDRV2=B\r\n",
       head + "TDRV0=A\r\nTDRV1 =" + kEntry + "\r\nTDRV2=B\r\n", DriverEntryResult::Written},
      {"missing section", "[UV2]\r\nX=1\r\n", "[UV2]\r\nX=1\r\n\r\n[C51]\r\nTDRV0=" + kEntry + "\r\n",
       DriverEntryResult::Written},
      {"missing file", std::nullopt, "[C51]\nTDRV0=" + kEntry + "\n", DriverEntryResult::Written},
      {"thirteen keys used", head + Keys(13), head + Keys(13) + "TDRV>=" + kEntry + "\r\n",
       DriverEntryResult::Written},
  };
  for (const Case& c : cases) {
    platform::testing::TempDir temp("projgen-tools-");
    const fs::path ini = temp.Path() / "Tools.ini";
    if (c.before) WriteFile(ini, *c.before);
    EXPECT_EQ(RegisterDriver(ini.string()), c.result) << c.what;
    EXPECT_EQ(ReadFile(ini), c.after) << c.what;
  }
}

TEST(RegisterDriver, NoFreeKeyIsAWriteFailureAndChangesNothing) {
  platform::testing::TempDir temp("projgen-tools-");
  std::string text = "[C51]\n";
  for (int i = 0; i < 256; ++i)
    if (auto key = DriverKey(i)) text += *key + "=X\n";
  const fs::path ini = temp.Path() / "Tools.ini";
  WriteFile(ini, text);
  EXPECT_EQ(RegisterDriver(ini.string()), DriverEntryResult::WriteFailed);
  EXPECT_EQ(ReadFile(ini), text);
}

// A Keil folder shared by a group (root:shared, 2775) holding the colleague's Tools.ini
// (0664): it holds no secret, so the victim's set-up writes the entry into it as into any
// shared file, which stays the colleague's, of the group and 0664. The lock file beside it
// is one that every member can take, the colleague included, and nobody else (0660): an
// outsider, who may read Tools.ini but not write it, cannot even open it. A member who
// holds it makes the set-up give up after the lock limit, saying why; a lock file that an
// older set-up left 0600 names its owner and who may remove it (in this group folder, the
// group's members), and that owner's next set-up makes it usable again.
TEST(RegisterDriver, ASharedToolsIniIsUsableByEveryMemberOfItsGroup) {
  using platform::testing::AsColleague;
  using platform::testing::AsVictim;
  using platform::testing::kColleague;
  using platform::testing::kShared;
  using platform::testing::kVictim;
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  platform::testing::ScopedEnv limit(platform::kLockTimeoutVariable, "200");
  platform::testing::TempDir temp("projgen-shared-");
  const fs::path keil = platform::testing::MakeGroupFolder(temp.Path(), "Keil", 02775);
  const fs::path ini = keil / "TOOLS.INI", lock = keil / ".TOOLS.INI.lock";
  const std::string before = "[C51]\r\nTDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\n";
  WriteFile(ini, before);
  ASSERT_EQ(::chown(ini.c_str(), kColleague, kShared), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0664), 0);
  const auto info = [](const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st;
  };
  // The child's exit code: 0 when RegisterDriver answers `expected` (and, for a failure,
  // names `why`), else 1 after printing what it said.
  const auto registers = [&](DriverEntryResult expected, const std::string& why = {}) {
    return [&, expected, why] {
      std::string said;
      const DriverEntryResult result = RegisterDriver(ini.string(), &said);
      if (result == expected && said.find(why) != std::string::npos) return 0;
      std::fprintf(stderr, "%d: %s\n", static_cast<int>(result), said.c_str());
      return 1;
    };
  };

  EXPECT_EQ(AsVictim(registers(DriverEntryResult::Written)), 0);
  EXPECT_EQ(ReadFile(ini), before + "TDRV1=" + kEntry + "\r\n");
  EXPECT_EQ(info(ini).st_uid, kColleague);
  EXPECT_EQ(info(ini).st_gid, kShared);
  EXPECT_EQ(info(ini).st_mode & 07777, 0664u);
  EXPECT_EQ(info(lock).st_gid, kShared);
  EXPECT_EQ(info(lock).st_mode & 07777, 0660u);
  EXPECT_EQ(AsColleague(registers(DriverEntryResult::AlreadyPresent)), 0) << "the lock the victim made";
  constexpr uid_t kOutsider = 1502;  // in no group of the file's
  EXPECT_EQ(platform::testing::InChild([&] {
              if (!platform::testing::BecomeUser(kOutsider, kOutsider, {kOutsider})) return 10;
              if (::access(ini.c_str(), R_OK) != 0 || ::access(ini.c_str(), W_OK) == 0) return 11;
              const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
              return fd < 0 && errno == EACCES ? 0 : 1;
            }),
            0)
      << "an outsider can hold the lock";

  {
    const platform::testing::LockHolder colleague(lock, kColleague);
    EXPECT_EQ(AsVictim(registers(DriverEntryResult::WriteFailed,
                                 "cannot lock " + ini.string() + ": another program holds the lock file " +
                                     lock.string() + " and did not let it go within 200 ms; try again later")),
              0);
  }

  ASSERT_EQ(::chown(lock.c_str(), kVictim, kVictim), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  EXPECT_EQ(AsColleague(registers(DriverEntryResult::WriteFailed,
                                   "(it belongs to user 1500, mode 0600; the folder's owner, the members of its group "
                                   "1600 and root can remove it)")),
            0);
  EXPECT_EQ(AsVictim(registers(DriverEntryResult::AlreadyPresent)), 0);
  EXPECT_EQ(info(lock).st_mode & 07777, 0660u);
  EXPECT_EQ(AsColleague(registers(DriverEntryResult::AlreadyPresent)), 0);
  EXPECT_EQ(ReadFile(ini), before + "TDRV1=" + kEntry + "\r\n");
}

// The colleague's shared Tools.ini grown to 3 GiB (a sparse file: no disk is used): the
// victim's set-up refuses it with its size before reading it, under a memory limit far
// below it, copies nothing of it aside, and leaves it as it is.
TEST(RegisterDriver, AToolsIniGrownFarBeyondAnyIsRefusedBeforeItIsRead) {
  using platform::testing::kColleague;
  using platform::testing::kShared;
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  platform::testing::TempDir temp("projgen-grown-");
  const fs::path keil = platform::testing::MakeGroupFolder(temp.Path(), "Keil", 02775);
  const fs::path ini = keil / "TOOLS.INI";
  WriteFile(ini, "[C51]\r\n");
  ASSERT_EQ(::chown(ini.c_str(), kColleague, kShared), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0664), 0);
  constexpr off_t kGrown = off_t{3} << 30;
  ASSERT_EQ(::truncate(ini.c_str(), kGrown), 0);
  EXPECT_EQ(platform::testing::AsVictim([&] {
#ifndef __SANITIZE_ADDRESS__  // whose shadow memory alone is far beyond such a limit
              const rlimit memory{off_t{1} << 30, off_t{1} << 30};
              if (::setrlimit(RLIMIT_AS, &memory) != 0) return 10;
#endif
              std::string why;
              if (RegisterDriver(ini.string(), &why) != DriverEntryResult::WriteFailed) return 1;
              std::fprintf(stderr, "%s\n", why.c_str());
              return why == "cannot read " + ini.string() +
                                ": it is 3221225472 bytes long, more than the 1048576 bytes such a file holds; it is "
                                "left as it is"
                         ? 0
                         : 2;
            }),
            0);
  EXPECT_EQ(fs::file_size(ini), static_cast<uintmax_t>(kGrown));
  EXPECT_EQ(std::distance(fs::directory_iterator(keil), {}), 2) << "Tools.ini and its lock only";
}

TEST(KeilCandidates, TwoRegistryValuesGiveAtMostTwoExistingFolders) {
  platform::testing::TempDir temp("projgen-keil-");
  const std::string a = (temp.Path() / "Keil").string();
  const std::string b = (temp.Path() / "keil").string();
  fs::create_directories(a);
  fs::create_directories(b);
  auto candidates = [](std::optional<std::string> user, std::optional<std::string> app) {
    platform::RegistryTree registry;
    if (user) registry.SetValue(kKeilUserKey, kKeilPathValue, *user);
    if (app) registry.SetValue(kKeilAppPathKey, kKeilPathValue, *app);
    return KeilCandidates(registry);
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(candidates(std::nullopt, std::nullopt), List{});
  EXPECT_EQ(candidates(a, a), List{a});
  EXPECT_EQ(candidates(a, b), (List{a, b}));
  EXPECT_EQ(candidates(a, a + "/"), (List{a, a + "/"}));
  EXPECT_EQ(candidates(a + "/missing", b), List{b});
  EXPECT_EQ(candidates(std::nullopt, a), List{a});
  EXPECT_EQ(candidates(a, a + "/missing"), List{a});
}

class ConfigureKeilTest : public ::testing::Test {
 protected:
  // An installation as the IDE lays it out, with upper-case folder names.
  fs::path MakeIde(bool uv2 = true, bool bin = true) {
    const fs::path ide = kit_.Folder() / "Keil";
    fs::create_directories(ide / "UV3");
    if (uv2) fs::create_directories(ide / "UV2");
    if (bin) fs::create_directories(ide / "C51" / "BIN");
    WriteFile(ide / "TOOLS.INI", "[C51]\r\nTDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\n");
    return ide;
  }
  KitFixture kit_;
  ScriptedPrompts prompts_;
};

TEST_F(ConfigureKeilTest, PreparedInstallationGetsEntryConverterAndDriver) {
  const fs::path ide = MakeIde();
  EXPECT_TRUE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string() + "/"));
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"配置成功！"}));
  EXPECT_EQ(prompts_.Shown().back().icon, MessageIcon::Information);
  EXPECT_EQ(ReadFile(ide / "TOOLS.INI"),
            "[C51]\r\nTDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\nTDRV1=" + kEntry + "\r\n");
  EXPECT_EQ(ReadFile(ide / "UV2" / "hexflat.exe"), "converter");
  EXPECT_EQ(ReadFile(ide / "UV3" / "hexflat.exe"), "converter");
  EXPECT_EQ(ReadFile(ide / "C51" / "BIN" / "Benchcore.dll"), "driver");
  EXPECT_FALSE(fs::exists(ide / "Tools.ini"));

  // Again: the entry is there, and Cancel to every overwrite question keeps the files.
  prompts_.Clear();
  for (int i = 0; i < 3; ++i) prompts_.Answer(MessageAnswer::Cancel);
  EXPECT_TRUE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string()));
  EXPECT_EQ(prompts_.Shown().size(), 4u);
  EXPECT_EQ(prompts_.Texts().back(), "配置成功！");
}

TEST_F(ConfigureKeilTest, OnlyUv3StillSucceedsAfterTheUv2Warning) {
  const fs::path ide = MakeIde(false);
  const std::string source = kit_.Root().string() + "/bin/hexflat";
  EXPECT_TRUE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string()));
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"复制文件：" + source + " 到 " + ide.string() +
                                                            "/UV2/hexflat.exe 失败,请确认文件路径是否正确！",
                                                        "配置成功！"}));
  EXPECT_EQ(ReadFile(ide / "UV3" / "hexflat.exe"), "converter");
}

TEST_F(ConfigureKeilTest, MissingFilesAndFoldersEndInFailure) {
  const fs::path ide = MakeIde(true, false);
  fs::remove(kit_.Root() / "bin" / "hexflat");
  EXPECT_FALSE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string()));
  const std::string program = kit_.Root().string() + "/bin/";
  EXPECT_EQ(prompts_.Texts(),
            (std::vector<std::string>{"文件" + program + "hexflat没有找到",
                                      "复制文件：" + program + "libbenchcore.so 到 " + ide.string() +
                                          "/C51/bin/Benchcore.dll 失败,请确认文件路径是否正确！",
                                      "配置失败！"}));
  // The entry stays written.
  EXPECT_NE(ReadFile(ide / "TOOLS.INI").find(kEntry), std::string::npos);
}

TEST_F(ConfigureKeilTest, ToolsIniThatCannotBeWrittenStopsBeforeAnyCopy) {
  const fs::path ide = MakeIde();
  fs::remove(ide / "TOOLS.INI");
  fs::create_directories(ide / "Tools.ini");
  EXPECT_FALSE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string()));
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"写ini文件失败！\ncannot read " + (ide / "Tools.ini").string() +
                                                        ": Is a directory"}));
  EXPECT_FALSE(fs::exists(ide / "UV2" / "hexflat.exe"));
}

#ifdef PROJGEN_DRIVER_FILE
// The driver this build makes, placed as the set-up places it.
TEST_F(ConfigureKeilTest, CopiesTheBuiltDriver) {
  fs::copy_file(PROJGEN_DRIVER_FILE, kit_.Root() / "bin" / "libbenchcore.so", fs::copy_options::overwrite_existing);
  const fs::path ide = MakeIde();
  EXPECT_TRUE(ConfigureKeil(prompts_, kit_.Dirs(), ide.string()));
  EXPECT_EQ(ReadFile(ide / "C51" / "BIN" / "Benchcore.dll"), ReadFile(PROJGEN_DRIVER_FILE));
}
#endif

}  // namespace
}  // namespace kv::projgen
