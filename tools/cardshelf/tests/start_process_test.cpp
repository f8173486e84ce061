// Cardshelf started as a process of its own, on an X display of the test's own, by a user
// whose data folder cannot be searched (XDG_DATA_HOME=~/locked/share with ~/locked of mode
// 0, as a user who came through su keeps another's): the .kvfs type cannot be registered,
// which is reported, and the program runs all the same; closing its window ends it with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"
#include "ui/testing/x_displays.h"
#include "ui/testing/x_windows.h"

extern char** environ;

namespace kv::cardshelf {
namespace {

using platform::testing::TempDir;

TEST(CardshelfProcess, StartsAndEndsWithZeroWhereItsDataFolderCannotBeSearched) {
  ui::testing::PrivateXServer server;
  if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
  // Root searches every folder: as root the program runs as another user.
  const bool asOther = ::geteuid() == 0;
  if (asOther && !platform::testing::IsRoot()) GTEST_SKIP() << platform::testing::kRootNeeded;
  std::optional<platform::testing::ProgramForOthers> copy;
  if (asOther) copy.emplace(CARDSHELF_PROGRAM);
  const std::string program = asOther ? copy->String() : CARDSHELF_PROGRAM;

  TempDir dir("cardshelf-process-");
  const std::filesystem::path home = dir.Path() / "home";
  const std::filesystem::path locked = home / "locked";
  for (const char* folder : {"locked/share", "config", "cache", "state", "runtime"})
    std::filesystem::create_directories(home / folder);
  if (asOther) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0711), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      ASSERT_EQ(::chown(entry.path().c_str(), platform::testing::kVictim, platform::testing::kShared), 0);
    ASSERT_EQ(::chown(home.c_str(), platform::testing::kVictim, platform::testing::kShared), 0);
  }
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  struct Unlock {
    std::filesystem::path folder;
    ~Unlock() { ::chmod(folder.c_str(), 0700); }  // so that the folder can be removed
  } unlock{locked};

  const std::filesystem::path errors = dir.Path() / "stderr";
  const platform::UniqueFd errorFile(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(errorFile);
  std::vector<std::string> env = {
      "HOME=" + home.string(),
      "XDG_DATA_HOME=" + (locked / "share").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "XDG_STATE_HOME=" + (home / "state").string(),
      "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
      "DISPLAY=" + server.Name(),
      "QT_QPA_PLATFORM=xcb",
  };
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (asOther && !platform::testing::BecomeUser(platform::testing::kVictim, platform::testing::kShared,
                                                  {platform::testing::kShared}))
      ::_exit(126);
    ::dup2(errorFile.Get(), STDERR_FILENO);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ui::testing::XWindows desk(server.Name());
  const std::string title = "NewKvVfs - KV520虚拟文件系统管理器";
  const bool shown = desk.WaitUntilShown(title);
  if (shown) {
    EXPECT_TRUE(desk.Close(title));
  } else {
    ::kill(pid, SIGKILL);
  }
  EXPECT_EQ(platform::testing::WaitForChild(pid), 0);
  EXPECT_TRUE(shown);

  std::ifstream in(errors);
  const std::string reported((std::istreambuf_iterator<char>(in)), {});
  for (const char* file : {"mime/packages/kv520-kvvfs-document.xml", "applications/kv520-cardshelf.desktop"}) {
    EXPECT_NE(reported.find("cardshelf: cannot open " + (locked / "share" / file).string() +
                            " for writing: Permission denied\n"),
              std::string::npos)
        << reported;
  }
}

}  // namespace
}  // namespace kv::cardshelf
