// The recent-folder list in its settings file: first start, reading, saving over a
// longer list, and files that cannot be read.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/ini_file.h"
#include "platform/runtime_folders.h"
#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"
#include "projgen/recent_paths.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using testing::ReadFile;
using testing::WriteFile;

// Each test gets its own folder; the config subfolder and its file do not exist until written.
class RecentPathsTest : public ::testing::Test {
 protected:
  TempDir temp_{"projgen-recent-"};
  fs::path file_ = temp_.Path() / "config" / "projgen.ini";
  RecentPaths recent_{file_};
};

// The first Load writes the default folder as key 0, with '\n' line ends, creating the missing
// folder.
TEST_F(RecentPathsTest, FirstStartWritesAndOffersTheDefaultFolder) {
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{DefaultProjectFolder()}));
  EXPECT_EQ(ReadFile(file_), "[SOFTWARE\\Tolvane\\KV520\\DiveZiduze]\nPrjDefaultPath0=" + DefaultProjectFolder() + "\n");
}

// ScopedEnv sets XDG_CONFIG_HOME only for this scope; the default file then sits in ConfigDir, the
// "kv520" folder under it.
TEST_F(RecentPathsTest, DefaultFileLivesInTheKitsConfigurationFolder) {
  const ScopedEnv config("XDG_CONFIG_HOME", temp_.Path().string());
  EXPECT_EQ(RecentPaths().File(), platform::ConfigDir() / "projgen.ini");
  EXPECT_EQ(RecentPaths().File().parent_path(), temp_.Path() / "kv520");
}

// Keys are read from digit 0 upwards whatever their order in the file and in either case, the gap
// at 2 is skipped and trailing blanks are trimmed; PrjDefaultPath8 and the 300-character
// PrjDefaultPath5 do not appear.
TEST_F(RecentPathsTest, ValuesAreReadInDigitOrderSkippingGapsAndTrailingBlanks) {
  WriteFile(file_,
            "[SOFTWARE\\Tolvane\\KV520\\DiveZiduze]\r\nPrjDefaultPath3=/c/\r\nPrjDefaultPath0=/a/  \r\n"
            "PrjDefaultPath8=/ignored/\r\nprjdefaultpath1=/b/\r\nPrjDefaultPath5=/" +
                std::string(300, 'x') + "/\r\n");
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{"/a/", "/b/", "/c/"}));
}

// A section with no path keys counts as empty: the default is written as key 0 and the unrelated
// key keeps its value.
TEST_F(RecentPathsTest, SectionWithoutValuesGetsTheDefault) {
  WriteFile(file_, "; mine\n[SOFTWARE\\Tolvane\\KV520\\DiveZiduze]\nOther=1\n");
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{DefaultProjectFolder()}));
  EXPECT_EQ(platform::GetProfileString(file_, kRecentPathSection, "PrjDefaultPath0", ""), DefaultProjectFolder());
  EXPECT_EQ(platform::GetProfileString(file_, kRecentPathSection, "Other", ""), "1");
}

// Saving a shorter list removes the keys left over, PrjDefaultPath3 and PrjDefaultPath4.
TEST_F(RecentPathsTest, ThreeSavedOverFiveLeaveExactlyDigitsZeroToTwo) {
  recent_.Save({"/1/", "/2/", "/3/", "/4/", "/5/"});
  recent_.Save({"/x/", "/y/", "/z/"});
  const auto ini = platform::LoadIniFile(file_);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->Keys(kRecentPathSection),
            (std::vector<std::string>{"PrjDefaultPath0", "PrjDefaultPath1", "PrjDefaultPath2"}));
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{"/x/", "/y/", "/z/"}));
}

// A folder in the file's place cannot be read: Load offers the default and Save leaves the folder
// in place.
TEST_F(RecentPathsTest, UnreadableFileGivesTheDefaultAndIsNotWritten) {
  fs::create_directories(file_);  // a folder where the file should be
  EXPECT_EQ(recent_.Load(), (std::vector<std::string>{DefaultProjectFolder()}));
  recent_.Save({"/a/"});
  EXPECT_TRUE(fs::is_directory(file_));
}

// A settings folder that another user owns or may write in is neither read nor written:
// the default folder is offered and no file is made or changed there.
TEST_F(RecentPathsTest, AFolderOthersControlIsNeitherReadNorWritten) {
  // Apply gives each case's folder its owner and permissions; only in a trusted folder is the file
  // read and overwritten, and elsewhere the default is offered, the file stays as written and no
  // first-start file is made.
  const std::string planted = "[SOFTWARE\\Tolvane\\KV520\\DiveZiduze]\nPrjDefaultPath0=/planted/\n";
  for (const auto& c : platform::testing::SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    TempDir temp("projgen-recent-");
    const fs::path config = temp.Path() / "kv520";
    fs::create_directory(config);
    WriteFile(config / "projgen.ini", planted);
    c.Apply(config);
    const RecentPaths recent(config / "projgen.ini"), first(config / "first.ini");

    EXPECT_EQ(recent.Load(), (std::vector<std::string>{c.Trusted() ? "/planted/" : DefaultProjectFolder()}));
    recent.Save({"/mine/"});
    EXPECT_EQ(ReadFile(config / "projgen.ini"),
              c.Trusted() ? "[SOFTWARE\\Tolvane\\KV520\\DiveZiduze]\nPrjDefaultPath0=/mine/\n" : planted);
    // The first start writes the default only into a trusted folder.
    EXPECT_EQ(first.Load(), (std::vector<std::string>{DefaultProjectFolder()}));
    EXPECT_EQ(fs::exists(config / "first.ini"), c.Trusted());
  }
}

}  // namespace
}  // namespace kv::projgen
