// The .kvfs registration files under temporary data and configuration folders.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cardshelf/file_type_registration.h"
#include "platform/desktop_entry.h"
#include "platform/runtime_folders.h"
#include "platform/testing/temp_dir.h"

namespace kv::cardshelf {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a command line and returns its first output line.
std::string FirstLine(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> line{};
    if (fgets(line.data(), line.size(), pipe) != nullptr) out = line.data();
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class RegistrationTest : public ::testing::Test {
 protected:
  platform::testing::TempDir dir_{"cardshelf-reg-"};
  RegistrationFolders folders_{dir_.Path() / "data", dir_.Path() / "config"};
  std::filesystem::path program_ = "/opt/kit dir/bin/cardshelf";
  std::filesystem::path desktop_ = folders_.dataHome / "applications" / kDesktopFileName;
  std::filesystem::path list_ = folders_.configHome / "mimeapps.list";
};

TEST_F(RegistrationTest, WritesThePackageTheEntryAndTheDefaultOnceAndAgainUnchanged) {
  const RegistrationResult first = RegisterFileType(folders_, program_);
  EXPECT_TRUE(first.ok);
  EXPECT_TRUE(first.defaultSet);
  const std::string package = ReadAll(folders_.dataHome / "mime/packages/kv520-kvvfs-document.xml");
  EXPECT_NE(package.find("<glob pattern=\"*.kvfs\"/>"), std::string::npos);
  EXPECT_NE(package.find("type=\"application/x-kvvfs-document\""), std::string::npos);
  const std::string entry = ReadAll(desktop_);
  EXPECT_NE(entry.find("Exec=\"/opt/kit dir/bin/cardshelf\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-kvvfs-document;\n"), std::string::npos);
  EXPECT_NE(entry.find("Name[zh_CN]=KV520虚拟文件系统管理器\n"), std::string::npos);
  EXPECT_EQ(ReadAll(list_), "[Default Applications]\napplication/x-kvvfs-document=kv520-cardshelf.desktop;\n");

  const auto stamp = std::filesystem::last_write_time(desktop_);
  const RegistrationResult second = RegisterFileType(folders_, program_);
  EXPECT_TRUE(second.ok);
  EXPECT_FALSE(second.mimePackageChanged);
  EXPECT_EQ(std::filesystem::last_write_time(desktop_), stamp);
}

TEST_F(RegistrationTest, LeavesAnotherProgramsDefaultAndOtherLinesAlone) {
  std::filesystem::create_directories(folders_.configHome);
  const std::string other =
      "[Added Associations]\ntext/plain=vim.desktop;\n\n[Default Applications]\n"
      "application/x-kvvfs-document=other.desktop;\ntext/plain=vim.desktop;\n";
  std::ofstream(list_) << other;
  const RegistrationResult result = RegisterFileType(folders_, program_);
  EXPECT_FALSE(result.defaultSet);
  EXPECT_EQ(ReadAll(list_), other);
  // The type's own files are written all the same.
  EXPECT_TRUE(std::filesystem::exists(desktop_));

  std::ofstream(list_) << "[Default Applications]\ntext/plain=vim.desktop;\n[Added Associations]\n";
  EXPECT_TRUE(RegisterFileType(folders_, program_).defaultSet);
  EXPECT_EQ(ReadAll(list_),
            "[Default Applications]\ntext/plain=vim.desktop;\n"
            "application/x-kvvfs-document=kv520-cardshelf.desktop;\n[Added Associations]\n");
}

// The user's entry is the installed one with the running program's path, whatever that
// path holds, so that it can stand in for the installed entry of the same name.
// Without XDG folders or HOME the registration goes into the account's home, never into a
// folder under /tmp that another user may have made first; a user without any home
// registers nothing.
TEST(RegistrationFolders, WithoutHomeVariablesTheAccountsHomeOrNothing) {
  platform::testing::ScopedEnv data("XDG_DATA_HOME", ""), config("XDG_CONFIG_HOME", ""), home("HOME", "");
  const RegistrationFolders folders = RegistrationFoldersFromEnvironment();
  const std::filesystem::path account = platform::HomeDir();
  if (account.empty()) {
    EXPECT_TRUE(folders.dataHome.empty());
    EXPECT_TRUE(folders.configHome.empty());
  } else {
    EXPECT_EQ(folders.dataHome, account / ".local/share");
    EXPECT_EQ(folders.configHome, account / ".config");
  }
  const RegistrationResult nowhere = RegisterFileType(RegistrationFolders{}, "/opt/kit/bin/cardshelf");
  EXPECT_FALSE(nowhere.ok);
  EXPECT_EQ(nowhere.errors, std::vector<std::string>{"no home folder: the image file type is not registered"});
  EXPECT_FALSE(std::filesystem::exists("/tmp/.local/share/applications/" + std::string(kDesktopFileName)));
}

TEST(DesktopEntryText, IsTheInstalledEntryWithTheProgramsPath) {
  const auto withoutExec = [](const std::string& text) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Exec=", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  const std::string installed(DesktopEntryTemplate());
  EXPECT_EQ(platform::DesktopEntryValue(installed, "Exec"), "cardshelf %f");
  EXPECT_EQ(platform::DesktopEntryValue(installed, "MimeType"), std::string(kKvfsMimeType) + ";");
  EXPECT_EQ(platform::DesktopEntryValue(installed, "Icon"), "kv520-cardshelf");
  for (const std::string program : {"/usr/bin/cardshelf", "/opt/kit \\ \" $x `y` 100%/bin/cardshelf"}) {
    const std::string text = DesktopEntryText(program);
    EXPECT_EQ(withoutExec(text), withoutExec(installed)) << program;
    EXPECT_EQ(platform::ParseExecValue(platform::DesktopEntryValue(text, "Exec").value_or(""), "/a b.kvfs"),
              (std::vector<std::string>{program, "/a b.kvfs"}));
  }
}

TEST_F(RegistrationTest, XdgMimeNamesCardshelfForKvfsFiles) {
  if (std::system("command -v xdg-mime >/dev/null 2>&1 && command -v update-mime-database >/dev/null 2>&1 &&"
                  " command -v mimetype >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xdg-utils, shared-mime-info or libfile-mimeinfo-perl missing (scripts/install-deps.sh)";
  }
  ASSERT_TRUE(RegisterFileType(folders_, program_).ok);
  const std::string env = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID"
                          " XDG_DATA_HOME='" + folders_.dataHome.string() + "' XDG_CONFIG_HOME='" +
                          folders_.configHome.string() + "' XDG_DATA_DIRS='" + folders_.dataHome.string() +
                          ":/usr/share' XDG_CONFIG_DIRS=/nonexistent ";
  // The user's MIME database maps the extension to the type, and xdg-open finds the entry.
  EXPECT_NE(ReadAll(folders_.dataHome / "mime/globs2").find(std::string(kKvfsMimeType) + ":*.kvfs"),
            std::string::npos);
  const std::filesystem::path image = dir_.Path() / "sample.kvfs";
  std::ofstream(image) << "KVFS";
  EXPECT_EQ(FirstLine(env + "xdg-mime query filetype '" + image.string() + "'"), kKvfsMimeType);
  EXPECT_EQ(FirstLine(env + "xdg-mime query default " + kKvfsMimeType), kDesktopFileName);
}

// A defaults list too long to be one is left as it is, and said to be: written anew it
// would lose every other type's default. The type itself is still registered.
TEST_F(RegistrationTest, ADefaultsListTooLongToReadIsLeftAsItIs) {
  std::filesystem::create_directories(list_.parent_path());
  const std::string others = "[Default Applications]\ntext/plain=editor.desktop;\n";
  std::ofstream(list_, std::ios::binary) << others;
  std::filesystem::resize_file(list_, 2 << 20);
  const RegistrationResult result = RegisterFileType(folders_, program_);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.defaultSet);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find(list_.string()), std::string::npos) << result.errors[0];
  EXPECT_NE(result.errors[0].find("bytes long"), std::string::npos) << result.errors[0];
  EXPECT_EQ(std::filesystem::file_size(list_), 2u << 20);
  EXPECT_EQ(ReadAll(list_).substr(0, others.size()), others);
  EXPECT_NE(ReadAll(desktop_).find("MimeType=application/x-kvvfs-document;\n"), std::string::npos);
}

// A data folder that cannot be reached (here a link to itself, which root cannot pass
// either; a folder of mode 0 on the way fails the same way for its user) is reported file
// by file, with the reason, and the default in the configuration folder is still set.
TEST_F(RegistrationTest, ADataFolderThatCannotBeReachedIsReportedWithTheReason) {
  std::filesystem::create_directory_symlink("loop", dir_.Path() / "loop");
  const RegistrationFolders folders{dir_.Path() / "loop", folders_.configHome};
  const RegistrationResult result = RegisterFileType(folders, program_);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.defaultSet);
  const std::string reason = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"cannot open " + (folders.dataHome / "mime/packages/kv520-kvvfs-document.xml").string() +
                                          " for writing: " + reason,
                                      "cannot open " + (folders.dataHome / "applications" / kDesktopFileName).string() +
                                          " for writing: " + reason}));
}

}  // namespace
}  // namespace kv::cardshelf
