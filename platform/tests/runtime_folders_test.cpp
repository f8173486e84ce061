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

constexpr const char* kOpenAbove =
    "can be changed by other users (its group and others may write in it and it has no sticky bit)";
constexpr const char* kGroupAbove =
    "can be changed by other users (its group may write in it and it has no sticky bit)";
constexpr uid_t kNobody = 65534;

TEST(RuntimeFolders, KitVariablesWinOverXdg) {
  ScopedEnv run("KV520_RUNTIME_DIR", "/a/run"), state("KV520_STATE_DIR", "/a/state"),
      xdgRun("XDG_RUNTIME_DIR", "/x/run"), xdgState("XDG_STATE_HOME", "/x/state");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/a/run"));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/a/state"));
}

TEST(RuntimeFolders, XdgDefaultsAndFallbacks) {
  ScopedEnv run("KV520_RUNTIME_DIR", ""), state("KV520_STATE_DIR", ""), xdgRun("XDG_RUNTIME_DIR", "/x/run"),
      xdgState("XDG_STATE_HOME", "/x/state");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/x/run/kv520"));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/x/state/kv520"));

  ScopedEnv noRun("XDG_RUNTIME_DIR", ""), noState("XDG_STATE_HOME", ""), home("HOME", "/h");
  const std::string user = "/tmp/kv520-" + std::to_string(getuid());
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path(user));
  EXPECT_EQ(kv::platform::StateDir(), fs::path("/h/.local/state/kv520"));
}

TEST(RuntimeFolders, RelativeOverridesAreIgnored) {
  ScopedEnv run("KV520_RUNTIME_DIR", "relative/run"), xdgRun("XDG_RUNTIME_DIR", "/x/run");
  EXPECT_EQ(kv::platform::RuntimeDir(), fs::path("/x/run/kv520"));
}

TEST(RuntimeFolders, EnsurePrivateDirCreatesOwnerOnlyFolders) {
  TempDir temp;
  const fs::path dir = temp.Path() / "a/b/c";
  fs::create_directory(temp.Path() / "a");
  // The folders made are told, for a caller that removes them when it gives up.
  // (named as the walk found them, behind any link on the way)
  const auto made = kv::platform::OpenPrivateDir(dir).made;
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(fs::equivalent(made[0], temp.Path() / "a/b"));
  EXPECT_TRUE(fs::equivalent(made[1], dir));
  EXPECT_TRUE(kv::platform::OpenPrivateDir(dir).made.empty());  // already there
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A file in the way is no folder.
  { FILE* f = std::fopen((temp.Path() / "file").c_str(), "w"); std::fclose(f); }
  EXPECT_FALSE(kv::platform::EnsurePrivateDir(temp.Path() / "file/sub"));

  // Looked for without making anything: a missing folder passes without a descriptor.
  const kv::platform::CheckedFolder missing = kv::platform::FindPrivateDir(temp.Path() / "x/y");
  EXPECT_EQ(missing.problem, "");
  EXPECT_FALSE(missing.fd);
  EXPECT_TRUE(missing.made.empty());
  EXPECT_FALSE(fs::exists(temp.Path() / "x"));
  EXPECT_TRUE(kv::platform::FindPrivateDir(dir).fd);
}


// A folder that someone else made first, or that others may change, is refused with a
// reason; the kit never puts its sockets and locks into it.
TEST(RuntimeFolders, AnExistingFolderMustBePrivateToThisUser) {
  TempDir temp;
  const fs::path open = temp.Path() / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0770), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0770), 0);
  EXPECT_NE(kv::platform::PreparePrivateDir(open).find("open to other users"), std::string::npos);
  EXPECT_EQ(kv::platform::FindPrivateDir(open).problem, kv::platform::PreparePrivateDir(open));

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
  for (const Case& c : {Case{"open", 0777, "can be changed by other users (its group and others may write in it)"},
                        Case{"group", 0775, "can be changed by other users (its group may write in it)"}}) {
    const fs::path dir = temp.Path() / c.name;
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    for (const std::string& problem : {kv::platform::CheckConfigDir(dir), kv::platform::PrepareConfigDir(dir)}) {
      EXPECT_EQ(problem, dir.string() + " " + c.reason) << c.name;
    }
  }
  // A folder above of this user's own in which others may write (no sticky bit): another
  // user could put his own folder in the place of the settings folder.
  const fs::path shared = temp.Path() / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string swappable = shared.string() + " " + kOpenAbove;
  EXPECT_EQ(kv::platform::PrepareConfigDir(shared / "kv520"), swappable);
  EXPECT_EQ(kv::platform::PreparePrivateDir(shared / "run"), swappable);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  EXPECT_EQ(kv::platform::PrepareConfigDir(shared / "kv520"), "") << "the sticky bit keeps others' hands off";

  const fs::path file = temp.Path() / "file";
  { FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  EXPECT_EQ(kv::platform::CheckConfigDir(file), file.string() + " is not a folder");
  const fs::path link = temp.Path() / "link";
  fs::create_symlink(config, link);
  EXPECT_EQ(kv::platform::CheckConfigDir(link), "") << "this user's own link to his own folder";

  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const uid_t nobody = kNobody;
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

// Each folder of the kit under a folder `above`, as the environment puts it there, and
// what the kit checks it with.
struct KitFolder {
  const char* name;
  const char* variable;  // set to `above`
  fs::path (*folder)();
  std::string (*check)(const fs::path&);
};

const KitFolder kKitFolders[] = {
    {"settings, checked", "XDG_CONFIG_HOME", kv::platform::ConfigDir, kv::platform::CheckConfigDir},
    {"settings, prepared", "XDG_CONFIG_HOME", kv::platform::ConfigDir, kv::platform::PrepareConfigDir},
    {"state", "XDG_STATE_HOME", kv::platform::StateDir, kv::platform::PreparePrivateDir},
    {"runtime", "XDG_RUNTIME_DIR", kv::platform::RuntimeDir, kv::platform::PreparePrivateDir},
};

// A folder that exists already and is the user's own is used only when no one else can
// swap it either: every folder above it is checked as for a new one.
TEST(FoldersOnTheWay, AreCheckedAboveAnExistingFolderOfTheUsersOwn) {
  struct Above {
    const char* name;
    mode_t mode;
    bool anotherUsers;
    const char* reason;  // "" when the folder is used
  };
  std::vector<Above> cases{
      {"open to all", 0777, false, kOpenAbove},
      {"open to the group", 0775, false, kGroupAbove},
      {"open to all, sticky", 01777, false, ""},
      {"the user's own", 0755, false, ""},
  };
  if (::geteuid() == 0) {  // only root can give a folder away
    cases.push_back({"another user's", 0755, true, "belongs to another user"});
    cases.push_back({"another user's, sticky", 01777, true, "belongs to another user"});
  }
  ScopedEnv noRun("KV520_RUNTIME_DIR", ""), noState("KV520_STATE_DIR", "");
  for (const KitFolder& kind : kKitFolders) {
    for (const Above& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " under a folder " + c.name);
      TempDir temp;
      const fs::path above = temp.Path() / "ww";
      ScopedEnv place(kind.variable, above.string());
      const fs::path folder = kind.folder();
      ASSERT_TRUE(kv::platform::EnsurePrivateDir(folder));  // the user's own, 0700, made while it was safe
      ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
      if (c.anotherUsers) {
        ASSERT_EQ(::chown(above.c_str(), kNobody, kNobody), 0);
      }
      EXPECT_EQ(kind.check(folder), c.reason[0] == '\0' ? "" : above.string() + " " + c.reason);
    }
  }
}

// Farther up, and through symbolic links: each link on the way must be the user's or
// root's, and the folders above its target are checked as well.
TEST(FoldersOnTheWay, AreCheckedAllTheWayUpAndBehindLinks) {
  TempDir temp;
  const fs::path open = temp.Path() / "open";
  ASSERT_TRUE(kv::platform::EnsurePrivateDir(open / "mine/kv520"));
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string swappable = open.string() + " " + kOpenAbove;
  EXPECT_EQ(kv::platform::CheckConfigDir(open / "mine/kv520"), swappable) << "two folders up";

  // The user's own link, in a folder of his own, to a folder below the open one.
  const fs::path safe = temp.Path() / "safe";
  ASSERT_TRUE(kv::platform::EnsurePrivateDir(safe));
  fs::create_symlink(open / "mine", safe / "link");
  for (const std::string& problem : {kv::platform::CheckConfigDir(safe / "link/kv520"),
                                     kv::platform::PreparePrivateDir(safe / "link/kv520")})
    EXPECT_EQ(problem, swappable);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  EXPECT_EQ(kv::platform::CheckConfigDir(safe / "link/kv520"), "");
  EXPECT_EQ(kv::platform::PreparePrivateDir(safe / "link/kv520/../kv520/"), "") << "a path that climbs back";

  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  ASSERT_EQ(::lchown((safe / "link").c_str(), kNobody, kNobody), 0);
  const std::string theirs = (safe / "link").string() + " is a symbolic link of another user";
  EXPECT_EQ(kv::platform::CheckConfigDir(safe / "link/kv520"), theirs);
  EXPECT_EQ(kv::platform::PreparePrivateDir(safe / "link/kv520"), theirs);
}

}  // namespace
