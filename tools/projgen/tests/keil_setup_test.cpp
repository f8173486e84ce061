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
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/file_lock.h"
#include "platform/hex_digits.h"
#include "platform/ini_file.h"
#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "platform/user_accounts.h"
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
      // Keys match without regard to case, and a value in quotes is read without them.
      {"present in quotes under a lower-case key", head + "tdrv2='" + kEntry + "'\r\n",
       head + "tdrv2='" + kEntry + "'\r\n", DriverEntryResult::AlreadyPresent},
      {"a lower-case key is used", head + "tdrv0=A\r\nTdRv1=\"\"\r\n",
       head + "tdrv0=A\r\nTdRv1=" + kEntry + "\r\n", DriverEntryResult::Written},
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

// A Tools.ini of the victim's set-up: the colleague's (0664) in a folder the group shares
// (root:shared, 2775 or 2770), or the victim's own (0644) in a sticky folder open to all
// (1777). It holds no secret, so the victim's set-up writes the entry into the colleague's
// file as into any shared file, which stays the colleague's, of the group and 0664. An
// outsider, who may at most read it, holds an flock and a POSIX read lock on it and locks
// whatever they put beside it: lock files as an earlier kit named them (0600, and 0644
// held), a claim and a journal in their own name. None of it holds up the set-up, and none
// of it is removed. A program of the colleague, who may write the colleague's file, that
// is changing it makes the set-up give up after the lock limit, naming the colleague.
TEST(RegisterDriver, OnlyTheWritersOfAToolsIniCanHoldUpTheSetUp) {
  using platform::UserText;
  using platform::testing::AsColleague;
  using platform::testing::AsVictim;
  using platform::testing::kColleague;
  using platform::testing::kOutsider;
  using platform::testing::kShared;
  using platform::testing::kVictim;
  if (!platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  platform::testing::ScopedEnv limit(platform::kLockTimeoutVariable, "200");
  platform::testing::TempDir temp("projgen-shared-");
  const fs::path sticky = temp.Path() / "pub";
  fs::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const struct {
    fs::path folder;
    uid_t owner;
    mode_t mode;
  } cases[] = {
      {platform::testing::MakeGroupFolder(temp.Path(), "Keil", 02775), kColleague, 0664},
      {platform::testing::MakeGroupFolder(temp.Path(), "Keil2", 02770), kColleague, 0664},
      {sticky, kVictim, 0644},
  };
  const std::string before = "[C51]\r\nTDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path ini = c.folder / "TOOLS.INI";
    WriteFile(ini, before);
    ASSERT_EQ(::chown(ini.c_str(), c.owner, kShared), 0);
    ASSERT_EQ(::chmod(ini.c_str(), c.mode), 0);
    const auto hex = [](const std::string& text) {
      return platform::HexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    const std::string forged = "KV520 claim 2 " + hex("TOOLS.INI") + " " + std::to_string(kOutsider) + "\n";
    const struct {
      std::string name;
      std::string content;
      mode_t mode;
    } planted[] = {
        {".TOOLS.INI.lock", "", 0600},
        {".TOOLS.INI.lock.held", "", 0644},
        {".TOOLS.INI.0000000a.lck", forged, 0644},
        {".TOOLS.INI.0000000b.bak",
         "KV520 journal 2 " + hex("TOOLS.INI") + " " + std::to_string(kOutsider) + " 9 0\n[OUTSIDE]", 0644},
    };
    for (const auto& p : planted) {
      WriteFile(c.folder / p.name, p.content);
      ASSERT_EQ(::chown((c.folder / p.name).c_str(), kOutsider, kOutsider), 0);
      ASSERT_EQ(::chmod((c.folder / p.name).c_str(), p.mode), 0);
    }
    // Where the outsider may reach the folder, they hold every lock they can take.
    std::optional<platform::testing::UserProcess> outsider;
    if (c.folder != cases[1].folder) {
      outsider.emplace(kOutsider, [&](const std::function<void()>& ready) {
        struct flock range {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        const int ranged = ::open(ini.c_str(), O_RDONLY | O_CLOEXEC);
        if (ranged < 0 || ::fcntl(ranged, F_SETLK, &range) != 0) ::_exit(1);
        for (const fs::path& held : {ini, c.folder / planted[1].name, c.folder / planted[2].name,
                                     c.folder / planted[3].name}) {
          const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
          if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
        }
        ready();
      });
      ASSERT_TRUE(outsider->Started());
    }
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
    struct stat info {};
    ASSERT_EQ(::stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(AsVictim(registers(DriverEntryResult::AlreadyPresent)), 0);
    for (const auto& p : planted) EXPECT_TRUE(fs::exists(c.folder / p.name)) << p.name;
    if (c.owner != kColleague) continue;

    EXPECT_EQ(AsColleague(registers(DriverEntryResult::AlreadyPresent)), 0);
    const platform::testing::UserProcess colleague(kColleague, [&](const std::function<void()>& ready) {
      platform::UpdateIniFile(ini, platform::IniContent::Shared, [&](platform::IniFile& text) {
        ready();
        for (;;) ::pause();
        return text.DeleteKey("C51", "TDRV1");
      });
    });
    ASSERT_TRUE(colleague.Started());
    EXPECT_EQ(AsVictim(registers(DriverEntryResult::WriteFailed,
                                 ": another program of " + UserText(kColleague) + " is changing it")),
              0);
  }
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
                                ": it is 3221225472 bytes long, more than the 1048576 bytes such a file holds"
                         ? 0
                         : 2;
            }),
            0);
  EXPECT_EQ(fs::file_size(ini), static_cast<uintmax_t>(kGrown));
  EXPECT_EQ(std::distance(fs::directory_iterator(keil), {}), 1) << "Tools.ini alone";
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
