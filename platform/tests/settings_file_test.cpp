// The kit's settings files: read from and written into folders of the user's own only.
#include "platform/settings_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// The user's own settings folder with its file, below a folder every user may write in
// (no sticky bit): another user could swap the folder for one of his while the file is
// rewritten, so it is neither read nor written.
TEST(SettingsFile, AFolderAboveThatOthersMayWriteInRefusesTheSettings) {
  TempDir temp;
  const fs::path above = temp.Path() / "ww", config = above / "kv520", file = config / "KV520.ini";
  const std::string mine = "[CONFIG]\nVirtualCardPath=/home/me/card.kvfs\nCardPassword=secret\n";
  std::string error;
  ASSERT_TRUE(kv::platform::SaveSettingsFile(file, IniFile(mine), &error)) << error;
  ASSERT_EQ(::chmod(above.c_str(), 0777), 0);
  const std::string refused = "the settings folder cannot be used: " + above.string() +
                              " can be changed by other users (its group and others may write in it and it has no sticky bit)";

  EXPECT_FALSE(kv::platform::LoadSettingsFile(file, &error));
  EXPECT_EQ(error, refused);
  error.clear();
  EXPECT_FALSE(kv::platform::UpdateSettingsFile(
      file, [](IniFile& ini) { return ini.SetString("CONFIG", "FileID", "0002"); }, &error));
  EXPECT_EQ(error, refused);
  EXPECT_EQ(Read(file), mine);

  ASSERT_EQ(::chmod(above.c_str(), 01777), 0);
  EXPECT_TRUE(kv::platform::UpdateSettingsFile(
      file, [](IniFile& ini) { return ini.SetString("CONFIG", "FileID", "0002"); }, &error))
      << "sticky: only the owner may rename his folder; " << error;
}

// Processes of one user with different runtime folders (a desktop session and an ssh or
// cron one) that change one settings file at the same time: each read-modify-write waits
// for the others, so no change is lost. The lock is beside the file, not in the runtime
// folder.
TEST(SettingsFile, WritersWithDifferentRuntimeFoldersLoseNoChange) {
  TempDir temp;
  const fs::path file = temp.Path() / "config/kv520/KV520.ini";
  constexpr int kWriters = 3, kRounds = 60;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const fs::path runtime = temp.Path() / ("run-" + std::to_string(w));
      ::setenv("KV520_RUNTIME_DIR", runtime.c_str(), 1);
      char go;
      if (::read(start[0], &go, 1) != 1) std::_Exit(100);
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        const bool ok = kv::platform::UpdateSettingsFile(file, [&](IniFile& ini) {
          const unsigned count = ini.GetInt("CONFIG", "Count", 0);
          return ini.SetString("CONFIG", "Count", std::to_string(count + 1)) &&
                 ini.SetString("Writer" + std::to_string(w), "Round" + std::to_string(round), "done");
        });
        failures += ok ? 0 : 1;
      }
      std::_Exit(failures);
    }
    writers.push_back(child);
  }
  ASSERT_EQ(::write(start[1], std::string(kWriters, 'g').data(), kWriters), kWriters);
  for (const pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed " << status;
  }
  ::close(start[0]);
  ::close(start[1]);

  const std::optional<IniFile> ini = kv::platform::LoadSettingsFile(file);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->GetInt("CONFIG", "Count", 0), unsigned{kWriters * kRounds});
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(ini->Keys("Writer" + std::to_string(w)).size(), size_t{kRounds}) << w;
  // The writers' claims beside the file go with each change.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
}

// The settings folder renamed away and another put in its place after it was checked: the
// file is read, locked and written in the checked folder, and nothing lands in the new one.
TEST(SettingsFile, AFolderSwappedAfterItsCheckIsNotWrittenInto) {
  TempDir temp;
  const fs::path config = temp.Path() / "kv520", moved = temp.Path() / "kv520.checked", file = config / "KV520.ini";
  std::string error;
  ASSERT_TRUE(kv::platform::SaveSettingsFile(file, IniFile("[CONFIG]\nFileID=0001\n"), &error)) << error;

  const bool saved = kv::platform::UpdateSettingsFile(
      file,
      [&](IniFile& ini) {
        // Between the folder's check and the write.
        fs::rename(config, moved);
        fs::create_directory(config);
        return ini.SetString("CONFIG", "FileID", "0002");
      },
      &error);
  EXPECT_TRUE(saved) << error;
  EXPECT_EQ(Read(moved / "KV520.ini"), "[CONFIG]\nFileID=0002\n");
  EXPECT_TRUE(fs::is_empty(config)) << "nothing is written into the folder put in its place";
}

}  // namespace
