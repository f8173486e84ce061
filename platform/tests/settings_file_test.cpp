// The kit's settings files: read from and written into folders of the user's own only.
#include "platform/settings_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/testing/settings_folder_cases.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::IniFile;
using kv::platform::testing::SettingsFolderCases;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A setting planted in a folder another user controls is not read, and nothing is written
// or created there; in the user's own folder both work.
TEST(SettingsFile, OnlyFoldersOfTheUsersOwnAreReadAndWritten) {
  const std::string planted = "[Format]\nDeveloperPin=planted\n";
  for (const auto& c : SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    const fs::path config = temp.Path() / "kv520", file = config / "tokenforge.ini";
    fs::create_directory(config);
    std::ofstream(file) << planted;
    const std::string reason = c.Apply(config);
    const std::string refused = "the settings folder cannot be used: " + reason;

    std::string error;
    const std::optional<IniFile> read = kv::platform::LoadSettingsFile(file, &error);
    EXPECT_EQ(read ? read->GetString("Format", "DeveloperPin", "") : error, c.Trusted() ? "planted" : refused);

    error.clear();
    const bool updated = kv::platform::UpdateSettingsFile(
        file, [](IniFile& ini) { return ini.SetString("Format", "DeveloperPin", "mine"); }, &error);
    EXPECT_EQ(updated, c.Trusted()) << error;
    EXPECT_EQ(error, c.Trusted() ? "" : refused);
    EXPECT_EQ(Read(file), c.Trusted() ? "[Format]\nDeveloperPin=mine\n" : planted);

    error.clear();
    EXPECT_EQ(kv::platform::SaveSettingsFile(config / "new.ini", IniFile("[A]\nb=c\n"), &error), c.Trusted()) << error;
    EXPECT_EQ(error, c.Trusted() ? "" : refused);
    EXPECT_EQ(fs::exists(config / "new.ini"), c.Trusted());
  }
}

// A missing file in a trusted folder, or in one yet to be made, is an empty file; the
// first write makes the folder, owner-only.
TEST(SettingsFile, AMissingFolderIsMadeOwnerOnlyByTheFirstWrite) {
  TempDir temp;
  const fs::path config = temp.Path() / "config/kv520";
  std::string error;
  for (const fs::path& file : {temp.Path() / "none.ini", config / "none.ini"}) {
    const std::optional<IniFile> read = kv::platform::LoadSettingsFile(file, &error);
    ASSERT_TRUE(read) << file << ": " << error;
    EXPECT_EQ(read->Text(), "");
  }
  EXPECT_FALSE(fs::exists(temp.Path() / "config")) << "reading makes nothing";
  ASSERT_TRUE(kv::platform::UpdateSettingsFile(
      config / "projgen.ini", [](IniFile& ini) { return ini.SetString("A", "b", "c"); }, &error))
      << error;
  for (const fs::path& made : {config.parent_path(), config}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_EQ(Read(config / "projgen.ini"), "[A]\nb=c\n");
}

}  // namespace
