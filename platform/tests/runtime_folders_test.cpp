// The runtime, state, lock and settings folders: environment overrides, XDG defaults, and
// the checks that refuse folders another user controls.
#include "platform/runtime_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;

TEST(RuntimeFolders, KitVariablesWinOverXdg) {
  ScopedEnv run("KV520_RUNTIME_DIR", "/a/run"), state("KV520_STATE_DIR", "/a/state"),
      lock("KV520_LOCK_DIR", "/a/lock"), xdgRun("XDG_RUNTIME_DIR", "/x/run"),
      xdgState("XDG_STATE_HOME", "/x/state");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/a/run"));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/a/state"));
  EXPECT_EQ(kv::platform::LockDir(), fs::path("/a/lock"));
}

TEST(RuntimeFolders, XdgDefaultsAndFallbacks) {
  ScopedEnv run("KV520_RUNTIME_DIR", ""), state("KV520_STATE_DIR", ""), lock("KV520_LOCK_DIR", ""),
      xdgRun("XDG_RUNTIME_DIR", "/x/run"), xdgState("XDG_STATE_HOME", "/x/state");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/x/run/kv520"));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/x/state/kv520"));
  EXPECT_EQ(kv::platform::LockDir(), fs::path("/x/run/kv520/locks"));

  ScopedEnv noRun("XDG_RUNTIME_DIR", ""), noState("XDG_STATE_HOME", ""), home("HOME", "/h");
  const std::string user = "/tmp/kv520-" + std::to_string(getuid());
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path(user));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/h/.local/state/kv520"));
  EXPECT_EQ(kv::platform::LockDir(), fs::path(user + "/locks"));
}

TEST(RuntimeFolders, RelativeOverridesAreIgnored) {
  ScopedEnv run("KV520_RUNTIME_DIR", "relative/run"), xdgRun("XDG_RUNTIME_DIR", "/x/run");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/x/run/kv520"));
}

TEST(RuntimeFolders, EnsurePrivateDirCreatesOwnerOnlyFolders) {
  TempDir temp;
  const fs::path dir = temp.Path() / "a/b/c";
  ASSERT_TRUE(kv::platform::EnsurePrivateDir(dir));
  ASSERT_TRUE(kv::platform::EnsurePrivateDir(dir));  // already there
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A file in the way is no folder.
  { FILE* f = std::fopen((temp.Path() / "file").c_str(), "w"); std::fclose(f); }
  EXPECT_FALSE(kv::platform::EnsurePrivateDir(temp.Path() / "file/sub"));
}


// A folder that someone else made first, or that others may change, is refused with a
// reason; the kit never puts its sockets and locks into it.
TEST(RuntimeFolders, AnExistingFolderMustBePrivateToThisUser) {
  TempDir temp;
  const fs::path open = temp.Path() / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0770), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0770), 0);
  EXPECT_NE(kv::platform::PreparePrivateDir(open).find("open to other users"), std::string::npos);

  const fs::path real = temp.Path() / "real";
  ASSERT_TRUE(kv::platform::EnsurePrivateDir(real));
  const fs::path link = temp.Path() / "link";
  fs::create_symlink(real, link);
  EXPECT_NE(kv::platform::PreparePrivateDir(link).find("symbolic link"), std::string::npos);
  EXPECT_TRUE(kv::platform::PreparePrivateDir(temp.Path() / "real/").empty()) << "a trailing slash is the same folder";

  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const fs::path foreign = temp.Path() / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  EXPECT_NE(kv::platform::PreparePrivateDir(foreign).find("another user"), std::string::npos);
  EXPECT_NE(kv::platform::PreparePrivateDir(foreign / "locks").find("another user"), std::string::npos);
}

// Without any home in the environment the settings go to the account's home, never to a
// folder in /tmp that another user may have made first.
TEST(ConfigFolder, WithoutHomeVariablesTheAccountsHomeIsUsed) {
  ScopedEnv xdg("XDG_CONFIG_HOME", "/x/config"), home("HOME", "/h");
  EXPECT_EQ(kv::platform::ConfigDir(), fs::path("/x/config/kv520"));
  ScopedEnv noXdg("XDG_CONFIG_HOME", "");
  EXPECT_EQ(kv::platform::ConfigDir(), fs::path("/h/.config/kv520"));
  ScopedEnv noHome("HOME", ""), noRun("XDG_RUNTIME_DIR", ""), relative("XDG_CONFIG_HOME", "relative");
  const struct passwd* account = ::getpwuid(::getuid());
  struct stat st {};
  if (account == nullptr || ::stat(account->pw_dir, &st) != 0 || st.st_uid != ::getuid())
    GTEST_SKIP() << "this user has no home folder of his own";
  EXPECT_EQ(kv::platform::ConfigDir(), fs::path(account->pw_dir) / ".config/kv520");
  EXPECT_EQ(kv::platform::HomeDir(), fs::path(account->pw_dir));
}

// A settings folder (or one above it) that another user owns or may write in is refused
// with the reason; one of this user's, readable by others, is used.
TEST(ConfigFolder, FoldersOthersControlAreRefusedWithTheReason) {
  TempDir temp;
  const fs::path config = temp.Path() / "config/kv520";
  EXPECT_EQ(kv::platform::CheckConfigDir(config), "") << "missing: nothing to distrust";
  ASSERT_EQ(kv::platform::PrepareConfigDir(config), "");
  struct stat st {};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(config.c_str(), 0755), 0);
  EXPECT_EQ(kv::platform::CheckConfigDir(config), "");

  struct Case {
    const char* name;
    mode_t mode;
    const char* reason;
  };
  for (const Case& c : {Case{"open", 0777, "can be changed by other users"},
                        Case{"group", 0775, "can be changed by other users"}}) {
    const fs::path dir = temp.Path() / c.name;
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    for (const std::string& problem : {kv::platform::CheckConfigDir(dir), kv::platform::PrepareConfigDir(dir)}) {
      EXPECT_EQ(problem, dir.string() + " " + c.reason + " (group or others may write in it)") << c.name;
    }
  }
  // A folder above of this user's own in which others may write (no sticky bit): another
  // user could put his own folder in the place of the settings folder.
  const fs::path shared = temp.Path() / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  EXPECT_EQ(kv::platform::PrepareConfigDir(shared / "kv520"), shared.string() + " can be changed by other users");
  EXPECT_EQ(kv::platform::PreparePrivateDir(shared / "run"), shared.string() + " can be changed by other users");
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  EXPECT_EQ(kv::platform::PrepareConfigDir(shared / "kv520"), "") << "the sticky bit keeps others' hands off";

  const fs::path file = temp.Path() / "file";
  { FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  EXPECT_EQ(kv::platform::CheckConfigDir(file), file.string() + " is not a folder");
  const fs::path link = temp.Path() / "link";
  fs::create_symlink(config, link);
  EXPECT_EQ(kv::platform::CheckConfigDir(link), "") << "this user's own link to his own folder";

  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const uid_t nobody = 65534;
  const fs::path foreign = temp.Path() / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0755), 0);
  ASSERT_EQ(::chown(foreign.c_str(), nobody, nobody), 0);
  EXPECT_EQ(kv::platform::CheckConfigDir(foreign), foreign.string() + " belongs to another user");
  EXPECT_EQ(kv::platform::PrepareConfigDir(foreign / "kv520"), foreign.string() + " belongs to another user");
  EXPECT_FALSE(fs::exists(foreign / "kv520")) << "nothing is made in a folder of another user";
  const fs::path foreignLink = temp.Path() / "foreign-link";
  fs::create_symlink(config, foreignLink);
  ASSERT_EQ(::lchown(foreignLink.c_str(), nobody, nobody), 0);
  EXPECT_EQ(kv::platform::CheckConfigDir(foreignLink), foreignLink.string() + " is a symbolic link of another user");
}

}  // namespace
