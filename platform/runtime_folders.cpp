// The kit's runtime, state and settings folders, from the environment or the XDG
// defaults, and the ownership and permission checks of private and settings folders.
#include "platform/runtime_folders.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_accounts.h"

namespace kv::platform {
namespace {

// A variable that is set to a non-empty absolute path, else nothing.
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::filesystem::path UserTempDir() {
  return std::filesystem::path("/tmp") / ("kv520-" + std::to_string(getuid()));
}

// The home folder of this user's account when the password database names one that is
// a folder of this user's (not "/" or "/nonexistent" of a system account), else nothing.
std::filesystem::path AccountHome() {
  const std::optional<Account> account = LookUpAccount(::getuid());
  if (!account || !account->home.starts_with('/')) return {};
  struct stat st {};
  if (::stat(account->home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  return account->home;
}

}  // namespace

std::filesystem::path HomeDir() {
  if (auto home = FromEnvironment("HOME"); !home.empty()) return home;
  return AccountHome();
}

std::filesystem::path RuntimeDir() {
  if (auto dir = FromEnvironment(kRuntimeDirVariable); !dir.empty()) return dir;
  if (auto dir = FromEnvironment("XDG_RUNTIME_DIR"); !dir.empty()) return dir / "kv520";
  return UserTempDir();
}

std::filesystem::path StateDir() {
  if (auto dir = FromEnvironment(kStateDirVariable); !dir.empty()) return dir;
  if (auto dir = FromEnvironment("XDG_STATE_HOME"); !dir.empty()) return dir / "kv520";
  if (auto home = HomeDir(); !home.empty()) return home / ".local/state/kv520";
  return UserTempDir() / "state";
}

std::filesystem::path ConfigDir() {
  if (auto dir = FromEnvironment("XDG_CONFIG_HOME"); !dir.empty()) return dir / "kv520";
  // Not a shared folder while the user has a home of his own.
  if (auto home = HomeDir(); !home.empty()) return home / ".config/kv520";
  return UserTempDir() / "config";
}

namespace {

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

// Who besides the owner may write in a folder, as its bits say.
std::string WhoMayWrite(mode_t mode) {
  const bool group = (mode & S_IWGRP) != 0, others = (mode & S_IWOTH) != 0;
  if (group && others) return "its group and others may write in it";
  return group ? "its group may write in it" : "others may write in it";
}

// A folder on the way to the one checked: no other user may swap what lies below it.
std::string CheckParent(const std::filesystem::path& dir, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (!OwnedByUserOrRoot(st)) return dir.string() + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return dir.string() + " can be changed by other users (" + WhoMayWrite(st.st_mode) + " and it has no sticky bit)";
  return {};
}

std::string CheckPrivate(const std::filesystem::path& dir, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return dir.string() + " is a symbolic link, not a folder";
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (st.st_uid != geteuid()) return dir.string() + " belongs to another user";
  if ((st.st_mode & 077) != 0) return dir.string() + " is open to other users (mode must be 0700)";
  return {};
}

// A settings folder may be readable by others (settings holding secrets are owner-only
// files), but no one else may own it or put files into it.
std::string CheckSettingsFolder(const std::filesystem::path& dir, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (st.st_uid != geteuid()) return dir.string() + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return dir.string() + " can be changed by other users (" + WhoMayWrite(st.st_mode) + ")";
  return {};
}

// How the folder itself is judged; every folder on the way to it gets CheckParent.
struct FolderRule {
  std::string (*check)(const std::filesystem::path&, const struct stat&);
  bool followLink;  // the folder may be named by a symbolic link of this user's
};
constexpr FolderRule kPrivateFolder{CheckPrivate, false};
constexpr FolderRule kSettingsFolder{CheckSettingsFolder, true};

// Symbolic links followed on the way, at most (as the kernel allows).
constexpr int kMaxLinks = 40;

std::string Failure(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

std::optional<std::string> ReadLinkAt(int folder, const char* name) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t got = ::readlinkat(folder, name, buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (static_cast<size_t>(got) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(got));
    buffer.resize(buffer.size() * 2);
  }
}

// Walks from "/" to `dir` one folder at a time, each opened relative to the one before, so
// that what is checked is what is used: every folder on the way must pass CheckParent and
// every symbolic link on the way must belong to this user or root (its target is walked
// the same way); the folder itself must pass `rule`. With `create`, missing folders are
// made owner-only (0700) on the way and checked like the others. A missing folder without
// `create` gives no descriptor and no problem: nothing can be read from it.
CheckedFolder Walk(const std::filesystem::path& dir, const FolderRule& rule, bool create) {
  CheckedFolder out;
  auto fail = [&out](std::string problem) {
    out.fd.Reset();
    out.problem = std::move(problem);
    return std::move(out);
  };
  if (dir.empty()) return fail("no folder given");
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
  if (ec) return fail("cannot find " + dir.string() + ": " + ec.message());

  struct Level {
    UniqueFd fd;
    std::filesystem::path path;
    bool checkedAsTheFolder;
  };
  std::vector<Level> levels;
  levels.push_back({UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/", false});
  if (!levels.back().fd) return fail(Failure("cannot open", "/"));

  const std::filesystem::path below = absolute.relative_path();
  std::deque<std::filesystem::path> rest(below.begin(), below.end());
  auto nothingMore = [&rest] {
    return std::all_of(rest.begin(), rest.end(), [](const auto& name) { return name.empty() || name == "."; });
  };
  int links = 0;
  while (!rest.empty()) {
    const std::filesystem::path name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    const bool isTheFolder = nothingMore();
    const int at = levels.back().fd.Get();
    const std::filesystem::path here = levels.back().path / name;
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail(Failure("cannot examine", here));
      if (!create) return out;
      if (::mkdirat(at, name.c_str(), 0700) == 0)
        out.made.push_back(here);
      else if (errno != EEXIST)
        return fail(Failure("cannot create", here));
      // Made now, or by someone else in the meantime: check what is there either way.
      if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(Failure("cannot examine", here));
    }
    if (S_ISLNK(st.st_mode)) {
      if (isTheFolder && !rule.followLink) return fail(rule.check(here, st));
      if (isTheFolder ? st.st_uid != geteuid() : !OwnedByUserOrRoot(st))
        return fail(here.string() + " is a symbolic link of another user");
      if (++links > kMaxLinks) return fail("too many symbolic links on the way to " + dir.string());
      const std::optional<std::string> target = ReadLinkAt(at, name.c_str());
      if (!target) return fail(Failure("cannot examine", here));
      const std::filesystem::path to(*target), toBelow = to.relative_path();
      if (to.is_absolute()) levels.resize(1);
      rest.insert(rest.begin(), toBelow.begin(), toBelow.end());
      continue;
    }
    if (std::string problem = isTheFolder ? rule.check(here, st) : CheckParent(here, st); !problem.empty())
      return fail(problem);
    UniqueFd fd(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!fd || ::fstat(fd.Get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
      return fail(here.string() + " changed while it was checked");
    levels.push_back({std::move(fd), here, isTheFolder});
  }
  // "/" or a path that ends in "..": the folder reached was checked only as one above.
  Level& folder = levels.back();
  if (!folder.checkedAsTheFolder) {
    struct stat st {};
    if (::fstat(folder.fd.Get(), &st) != 0) return fail(Failure("cannot examine", folder.path));
    if (std::string problem = rule.check(folder.path, st); !problem.empty()) return fail(problem);
  }
  // A readable descriptor where the folder lets its owner read it (files are opened and
  // the folder flushed through it), else the one that only names it.
  out.fd = UniqueFd(::openat(folder.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!out.fd) out.fd = std::move(folder.fd);
  return out;
}

}  // namespace

CheckedFolder OpenPrivateDir(const std::filesystem::path& dir) { return Walk(dir, kPrivateFolder, true); }

CheckedFolder FindPrivateDir(const std::filesystem::path& dir) { return Walk(dir, kPrivateFolder, false); }

std::string PreparePrivateDir(const std::filesystem::path& dir) { return OpenPrivateDir(dir).problem; }

bool EnsurePrivateDir(const std::filesystem::path& dir) { return PreparePrivateDir(dir).empty(); }

CheckedFolder OpenConfigDir(const std::filesystem::path& dir, bool create) {
  return Walk(dir, kSettingsFolder, create);
}

std::string CheckConfigDir(const std::filesystem::path& dir) { return OpenConfigDir(dir, false).problem; }

std::string PrepareConfigDir(const std::filesystem::path& dir) { return OpenConfigDir(dir, true).problem; }

}  // namespace kv::platform
