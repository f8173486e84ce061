// The settings file KV520.ini: the first run, reading a file another program wrote, the
// problem lines of the check and the file's privacy.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "benchcore/driver_settings.h"
#include "platform/testing/file_mode_trace.h"
#include "platform/testing/other_users.h"
#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"
#include "vfs/kv520_vfs.h"

namespace {

using benchcore::CheckSettings;
using benchcore::DriverSettings;
using benchcore::ReadSettings;
using benchcore::WriteSettings;
using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder below `from` (made) whose settings file's image KV520.kvfs has a path of
// `length` characters.
std::filesystem::path DeepFolder(const std::filesystem::path& from, size_t length) {
  return kv::platform::testing::PathOfLength(from, length, "kv520/KV520.kvfs").parent_path().parent_path();
}

class SettingsFile : public ::testing::Test {
 protected:
  std::filesystem::path Config() const { return home.Path() / "kv520"; }
  std::filesystem::path Ini() const { return Config() / "KV520.ini"; }
  void WriteIni(const std::string& text) {
    std::filesystem::create_directories(Config());
    std::ofstream(Ini(), std::ios::binary) << text;
  }
  std::string NewImage(const std::string& name) {
    const std::string path = (home.Path() / name).string();
    EXPECT_EQ(KV520::CKV520Vfs(0).Save(path.c_str()), KV520::VFS_OK);
    return path;
  }

  TempDir home{"benchcore-settings-"};
  ScopedEnv xdg{"XDG_CONFIG_HOME", home.Path().string()};
};

TEST_F(SettingsFile, FirstRunMakesAnEmptyImageAndTheFiveKeysInOrder) {
  EXPECT_EQ(benchcore::GetSettingsFilePath(), Ini().string());
  EXPECT_EQ(ReadSettings(), DriverSettings{});  // no file: every default
  benchcore::InitDefaultSettings();

  const std::filesystem::path image = Config() / "KV520.kvfs";
  EXPECT_EQ(benchcore::GetDefaultImagePath(), image.string());
  EXPECT_EQ(std::filesystem::file_size(image), 63u);
  KV520::CKV520Vfs loaded;
  ASSERT_EQ(loaded.Load(image.c_str()), KV520::VFS_OK);
  EXPECT_EQ(loaded.GetRoot()->GetId(), 0x3F00);
  EXPECT_EQ(loaded.GetRoot()->GetFirstChild(), nullptr);

  EXPECT_EQ(Contents(Ini()), "[CONFIG]\nVirtualCardPath=" + image.string() +
                                 "\nFilePath=\\\nFileID=0001\nRealCard=0\nCardPassword=409613754096137540961375\n");
  struct stat st {};
  ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file holds a PIN
  EXPECT_EQ(CheckSettings(ReadSettings()), "");

  // Once a card is named, a later load changes nothing.
  const std::string before = Contents(Ini());
  benchcore::InitDefaultSettings();
  EXPECT_EQ(Contents(Ini()), before);
}

TEST_F(SettingsFile, AnImageAlreadyAtTheDefaultPlaceIsNamedNotReplaced) {
  std::filesystem::create_directories(Config());
  KV520::CKV520Vfs user(0);
  ASSERT_EQ(user.NewFile(0x0002, KV520::FILE_TYPE_DATA, 10), KV520::VFS_OK);
  ASSERT_EQ(user.Save((Config() / "KV520.kvfs").c_str()), KV520::VFS_OK);
  const std::string saved = Contents(Config() / "KV520.kvfs");
  WriteIni("[CONFIG]\nVirtualCardPath=\nRealCard=2\n");

  benchcore::InitDefaultSettings();
  EXPECT_EQ(Contents(Config() / "KV520.kvfs"), saved);
  EXPECT_EQ(ReadSettings().VirtualCardPath, (Config() / "KV520.kvfs").string());
  EXPECT_EQ(ReadSettings().RealCard, 0);
}

TEST_F(SettingsFile, AFileWrittenElsewhereIsReadAndRewrittenWithItsOtherSectionsKept) {
  const std::string card = NewImage("card.kvfs");
  WriteIni("; written by hand\r\n[Other]\r\nkeep = this\r\n\r\n[ config ]\r\n  virtualcardpath =  " + card +
           "  \r\nFILEPATH=\\\r\nFileId = 1A2B\r\nrealcard= 2 \r\ncardpassword=\"secret pin\"\r\n[Tail]\r\nx=1\r\n");
  DriverSettings settings = ReadSettings();
  EXPECT_EQ(settings.VirtualCardPath, card);
  EXPECT_EQ(settings.FilePath, "\\");
  EXPECT_EQ(settings.FileID, "1A2B");
  EXPECT_EQ(settings.RealCard, 2);
  EXPECT_EQ(settings.CardPassword, "secret pin");

  settings.RealCard = 1;
  settings.FileID = "0003";
  std::string error;
  ASSERT_TRUE(WriteSettings(settings, &error)) << error;
  EXPECT_EQ(Contents(Ini()), "; written by hand\r\n[Other]\r\nkeep = this\r\n\r\n[ config ]\r\n  virtualcardpath =  " +
                                 card + "\r\nFILEPATH=\\\r\nFileId = 0003\r\nrealcard= 1\r\n"
                                 "cardpassword=secret pin\r\n[Tail]\r\nx=1\r\n");
  EXPECT_EQ(ReadSettings(), settings);
}

// An update writes back only the keys it changed: a key another program set since the
// last read, or one the file does not hold, stays as the file has it.
TEST_F(SettingsFile, AnUpdateWritesOnlyTheKeysItChanges) {
  WriteIni("[CONFIG]\r\nVirtualCardPath=/a.kvfs\r\nFileID=0002\r\nRealCard=3\r\n");
  std::string error;
  ASSERT_TRUE(benchcore::UpdateSettings([](DriverSettings& s) { s.FilePath = "\\1000"; }, &error)) << error;
  EXPECT_EQ(Contents(Ini()), "[CONFIG]\r\nVirtualCardPath=/a.kvfs\r\nFileID=0002\r\nRealCard=3\r\nFilePath=\\1000\r\n");
  ASSERT_TRUE(benchcore::UpdateSettings(
      [](DriverSettings& s) {
        s.VirtualCardPath = "/b.kvfs";
        s.RealCard = 3;  // as it is: not written
      },
      &error));
  EXPECT_EQ(Contents(Ini()), "[CONFIG]\r\nVirtualCardPath=/b.kvfs\r\nFileID=0002\r\nRealCard=3\r\nFilePath=\\1000\r\n");
  EXPECT_FALSE(benchcore::UpdateSettings([](DriverSettings& s) { s.FileID = "00\n01"; }, &error));
  EXPECT_EQ(error, "a setting holds a line break or a NUL byte");
  EXPECT_EQ(ReadSettings().FileID, "0002");
}

// A settings folder that another user owns or others may write in is not trusted: its
// file is not read, nothing is written or made there, and the reason says why.
TEST_F(SettingsFile, AFolderOthersControlIsNeitherReadNorWritten) {
  const std::string theirs = NewImage("theirs.kvfs");
  const std::string planted = "[CONFIG]\nVirtualCardPath=" + theirs + "\nFileID=0002\n";
  WriteIni(planted);
  for (const auto& c : kv::platform::testing::SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    const std::string reason = c.Apply(Config());
    EXPECT_EQ(benchcore::CheckSettingsFile(), reason);
    EXPECT_EQ(ReadSettings().VirtualCardPath, c.Trusted() ? theirs : "");
    if (c.Trusted()) continue;
    EXPECT_EQ(ReadSettings(), DriverSettings{});
    std::string error;
    EXPECT_FALSE(WriteSettings(DriverSettings{}, &error));
    EXPECT_EQ(error, "the settings folder cannot be used: " + reason);
    EXPECT_FALSE(benchcore::UpdateSettings([](DriverSettings& s) { s.RealCard = 1; }, &error));
    benchcore::InitDefaultSettings();
    EXPECT_FALSE(std::filesystem::exists(Config() / "KV520.kvfs"));
    EXPECT_EQ(Contents(Ini()), planted);
    ASSERT_EQ(::chown(Config().c_str(), ::geteuid(), ::getegid()), 0);
  }
}

TEST_F(SettingsFile, MissingKeysGiveTheirDefaults) {
  WriteIni("[CONFIG]\nRealCard=-3\n");
  const DriverSettings settings = ReadSettings();
  EXPECT_EQ(settings.VirtualCardPath, "");
  EXPECT_EQ(settings.FilePath, "\\");
  EXPECT_EQ(settings.FileID, "0001");
  EXPECT_EQ(settings.RealCard, 0);
  EXPECT_EQ(settings.CardPassword, "864209753");  // the 9-character default
}

// A text longer than the 499 bytes a setting holds is read whole and refused by the check;
// none of its prefix is ever used. 499 bytes still fit. The limit counts bytes: a path of
// 196 characters, 168 of them Chinese, is 532 bytes long.
TEST_F(SettingsFile, ATextLongerThanASettingHoldsIsReadWholeAndRefused) {
  const std::string card = NewImage("card.kvfs");
  const std::string longPath = card + std::string(600, '/');  // names the card, cut or not
  WriteIni("[CONFIG]\nVirtualCardPath=" + longPath + "\nFileID=" + std::string(500, '0') + "\n");
  const DriverSettings settings = ReadSettings();
  EXPECT_EQ(settings.VirtualCardPath, longPath);
  EXPECT_EQ(CheckSettings(settings),
            "-Make sure VirtualCardPath is at most 499 bytes long !\n"
            "-Make sure FileID is at most 499 bytes long !\n");
  EXPECT_EQ(benchcore::CheckSettingLengths(settings),
            "VirtualCardPath is " + std::to_string(longPath.size()) + " bytes long; a setting holds at most 499 bytes");

  DriverSettings fits;
  fits.VirtualCardPath = card;
  fits.CardPassword = std::string(499, 'p');
  EXPECT_EQ(benchcore::CheckSettingLengths(fits), "");
  EXPECT_EQ(CheckSettings(fits), "");
  fits.CardPassword += 'p';
  EXPECT_EQ(benchcore::CheckSettingLengths(fits), "CardPassword is 500 bytes long; a setting holds at most 499 bytes");

  std::string chinese = "/home/victim/" + std::string(15, 'a');
  for (int i = 0; i < 168; ++i) chinese += "\xe5\x8d\xa1";  // 卡
  EXPECT_EQ(benchcore::CheckSettingText(benchcore::kVirtualCardPathKey, chinese),
            "VirtualCardPath is 532 bytes long; a setting holds at most 499 bytes");
}

// The writers refuse a text that would not be read back whole and change nothing; one of
// 499 bytes is written and read back as it was.
TEST_F(SettingsFile, TheWritersRefuseATextLongerThanASettingHolds) {
  const std::string before = "[CONFIG]\nVirtualCardPath=/a.kvfs\nFileID=0002\n";
  WriteIni(before);
  const std::string tooLong = "/" + std::string(499, 'd');
  DriverSettings settings;
  settings.VirtualCardPath = tooLong;
  std::string error;
  EXPECT_FALSE(WriteSettings(settings, &error));
  EXPECT_EQ(error, "VirtualCardPath is 500 bytes long; a setting holds at most 499 bytes");
  EXPECT_FALSE(benchcore::UpdateSettings([](DriverSettings& s) { s.FilePath = std::string(501, '\\'); }, &error));
  EXPECT_EQ(error, "FilePath is 501 bytes long; a setting holds at most 499 bytes");
  EXPECT_EQ(Contents(Ini()), before);

  const std::string longest = tooLong.substr(1);
  ASSERT_TRUE(benchcore::UpdateSettings([&](DriverSettings& s) { s.VirtualCardPath = longest; }, &error)) << error;
  EXPECT_EQ(ReadSettings().VirtualCardPath, longest);
}

// A settings folder so deep that the default image's path is longer than a setting holds:
// the first run makes neither the image nor the settings file, and says why; one whose
// default image path is exactly 499 bytes long is named whole.
TEST_F(SettingsFile, AFirstRunWhoseDefaultImagePathWouldNotFitMakesNothing) {
  for (const size_t length : {size_t{499}, size_t{500}}) {
    SCOPED_TRACE(length);
    const std::filesystem::path deep = DeepFolder(home.Path() / std::to_string(length), length);
    ScopedEnv config("XDG_CONFIG_HOME", deep.string());
    const std::string image = benchcore::GetDefaultImagePath();
    ASSERT_EQ(image.size(), length);
    benchcore::InitDefaultSettings();
    if (length == 499) {
      EXPECT_EQ(benchcore::CheckDefaultImagePath(), "");
      EXPECT_EQ(ReadSettings().VirtualCardPath, image);
      EXPECT_EQ(CheckSettings(ReadSettings()), "");
    } else {
      EXPECT_EQ(benchcore::CheckDefaultImagePath(),
                "the default image " + image +
                    " cannot be named in the settings file: VirtualCardPath is 500 bytes long; a setting holds "
                    "at most 499 bytes");
      EXPECT_FALSE(std::filesystem::exists(image));
      EXPECT_FALSE(std::filesystem::exists(benchcore::GetSettingsFilePath()));
    }
  }
}

// Why an image file cannot be the virtual card, in words: each reason names the file.
TEST_F(SettingsFile, ExplainCardProblemNamesTheFileAndTheReason) {
  const std::string card = NewImage("card.kvfs");
  const std::string text = (home.Path() / "text.kvfs").string();
  std::ofstream(text) << "not an image";
  const std::string missing = (home.Path() / "missing.kvfs").string();
  const std::string folder = home.Path().string();
  struct Case {
    std::string path, folder, expected;
  };
  const Case cases[] = {
      {card, "\\", ""},
      {missing, "\\", missing + " does not exist"},
      {folder, "\\", folder + " is not a regular file"},
      {text, "\\", text + " is not an image: "},
      {card, "\\1000", "the image " + card + " has no folder \\1000: "},
  };
  for (const Case& c : cases) {
    const std::string why = benchcore::ExplainCardProblem(c.path, c.folder);
    if (c.expected.ends_with(": ")) {
      // The image library's text follows; it is not empty.
      EXPECT_EQ(why.substr(0, c.expected.size()), c.expected) << why;
      EXPECT_GT(why.size(), c.expected.size()) << why;
    } else {
      EXPECT_EQ(why, c.expected) << c.path;
    }
  }
}

// An image whose rewrite in place may have been interrupted, beside a journal its reader
// cannot read: the driver's check and the reason given for --card keep their texts and add
// why, which journal and whose.
TEST_F(SettingsFile, AJournalThatKeepsAnImageFromItsReaderIsNamedWithItsOwnerAndTheReason) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  const std::filesystem::path shared = kv::platform::testing::MakeGroupFolder(home.Path(), "shared");
  const std::string card = (shared / "card.kvfs").string();
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(card.c_str()), KV520::VFS_OK);
  ASSERT_EQ(::chown(card.c_str(), kv::platform::testing::kVictim, kv::platform::testing::kShared), 0);
  const std::filesystem::path journal = shared / ".card.kvfs.0000abcd.bak";
  std::ofstream(journal) << "root's";
  ASSERT_EQ(::chmod(journal.c_str(), 0600), 0);
  const std::string mark = "0 " + std::string(64, '0');  // the image marked with root's journal
  ASSERT_EQ(::setxattr(card.c_str(), "user.kv520.0000abcd", mark.data(), mark.size(), 0), 0);
  const std::string reason = "cannot use " + card +
                             ": a rewrite of it in place may have been interrupted, and its old content may be kept "
                             "in " + journal.string() + " (of user root), which cannot be read (Permission denied)";
  EXPECT_EQ(kv::platform::testing::AsVictim([&] {
              DriverSettings settings;
              settings.VirtualCardPath = card;
              settings.FilePath = "\\";
              settings.FileID = "0001";
              const std::string problems = CheckSettings(settings);
              const std::string why = benchcore::ExplainCardProblem(card, "\\");
              std::fprintf(stderr, "%s\n%s\n", problems.c_str(), why.c_str());
              if (problems != "-Make sure the virtual device file can be openned !\n  (" + reason + ")\n") return 1;
              return why == card + " is not an image: 打开文件失败 (" + reason + ")" ? 0 : 2;
            }),
            0);
}

TEST_F(SettingsFile, AValueTheFormatCannotHoldChangesNothing) {
  WriteIni("[CONFIG]\nFileID=0001\n");
  DriverSettings settings;
  settings.CardPassword = "one\ntwo";
  std::string error;
  EXPECT_FALSE(WriteSettings(settings, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Contents(Ini()), "[CONFIG]\nFileID=0001\n");
}

TEST_F(SettingsFile, CheckListsTheProblemsOfAConfiguration) {
  const std::string card = NewImage("card.kvfs");
  KV520::CKV520Vfs withFolder(0);
  ASSERT_EQ(withFolder.CreateFolder(0x1000, 400), KV520::VFS_OK);
  const std::string foldered = (home.Path() / "foldered.kvfs").string();
  ASSERT_EQ(withFolder.Save(foldered.c_str()), KV520::VFS_OK);
  const std::string text = (home.Path() / "text.kvfs").string();
  std::ofstream(text) << "not an image";
  const std::string missing = (home.Path() / "missing.kvfs").string();

  struct Case {
    std::string path, folder, id, problems;
  };
  const Case cases[] = {
      {card, "\\", "0001", ""},
      {foldered, "\\1000", "0001", ""},
      {card, "\\", "01", "-Make sure the file  is available !\n"},
      {missing, "\\", "01", "-Make sure the virtual file system is exist ! \n "},
      {"", "\\", "0001", "-Make sure the virtual file system is exist ! \n "},
      {text, "\\", "01",
       "-Make sure the virtual device file can be openned !\n-Make sure the file  is available !\n"},
      {card, "\\1000", "0001", "-Make sure the file path is available !\n"},
  };
  for (const Case& c : cases) {
    DriverSettings settings;
    settings.VirtualCardPath = c.path;
    settings.FilePath = c.folder;
    settings.FileID = c.id;
    EXPECT_EQ(CheckSettings(settings), c.problems) << c.path << " " << c.folder << " " << c.id;
  }
}

// KV520.ini and KV520.kvfs hold PINs (the image every directory's, in the clear): the first
// run makes both its owner's alone, and neither is readable by others at any moment of
// being written, even under a umask that lets others read new files.
TEST_F(SettingsFile, FirstRunFilesAreTheOwnersAloneAtEveryMoment) {
  std::filesystem::create_directories(Config());
  const mode_t umask = ::umask(022);
  std::vector<kv::platform::testing::FileModeTrace::Step> steps;
  {
    kv::platform::testing::FileModeTrace trace(Config());
    benchcore::InitDefaultSettings();
    steps = trace.Steps();
  }
  ::umask(umask);
  for (const std::filesystem::path& file : {Ini(), Config() / "KV520.kvfs"}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
  // Each file's content is written once, into its own new file (one that has no name yet
  // where the file system allows), whichever way that file is then put in place.
  std::set<std::string> written;
  for (const auto& step : steps)
    if (step.kind == kv::platform::testing::FileModeTrace::Step::Kind::Write) written.insert(step.file);
  EXPECT_EQ(written.size(), 2u) << "both files written";
  for (const auto& step : steps) EXPECT_EQ(step.mode & 077, 0u) << step.file;
}

}  // namespace
