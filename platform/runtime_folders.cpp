// The kit's runtime, state, lock and settings folders, from the environment or the XDG
// defaults, and the ownership and permission checks of private and settings folders.
#include "platform/runtime_folders.h"

#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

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
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  struct stat st {};
  if (::stat(found->pw_dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  return found->pw_dir;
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

std::filesystem::path LockDir() {
  if (auto dir = FromEnvironment(kLockDirVariable); !dir.empty()) return dir;
  return RuntimeDir() / "locks";
}

namespace {

// An existing folder above the private one: it must not let another user swap what lies
// below it.
std::string CheckParent(const std::filesystem::path& dir, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (st.st_uid != geteuid() && st.st_uid != 0) return dir.string() + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return dir.string() + " can be changed by other users";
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
  struct stat target = st;
  if (S_ISLNK(st.st_mode)) {
    if (st.st_uid != geteuid()) return dir.string() + " is a symbolic link of another user";
    if (::stat(dir.c_str(), &target) != 0) return "cannot examine " + dir.string() + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(target.st_mode)) return dir.string() + " is not a folder";
  if (target.st_uid != geteuid()) return dir.string() + " belongs to another user";
  if ((target.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return dir.string() + " can be changed by other users (group or others may write in it)";
  return {};
}

using FolderCheck = std::string (*)(const std::filesystem::path&, const struct stat&);

// Checks `dir` with `check` (a null `check`: as a folder above the one checked) and every
// existing folder above it; with `create`, missing folders are made owner-only on the way.
std::string Examine(const std::filesystem::path& dir, FolderCheck check, bool create) {
  const FolderCheck checkThis = check != nullptr ? check : CheckParent;
  struct stat st {};
  if (check != nullptr ? ::lstat(dir.c_str(), &st) == 0 : ::stat(dir.c_str(), &st) == 0) return checkThis(dir, st);
  if (errno != ENOENT) return "cannot examine " + dir.string() + ": " + std::strerror(errno);
  if (!dir.has_parent_path() || dir.parent_path() == dir) return dir.string() + " does not exist";
  if (std::string problem = Examine(dir.parent_path(), nullptr, create); !problem.empty()) return problem;
  if (!create) return {};
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create " + dir.string() + ": " + std::strerror(errno);
  // Made now, or by someone else in the meantime: check what is there either way.
  if (::lstat(dir.c_str(), &st) != 0) return "cannot examine " + dir.string() + ": " + std::strerror(errno);
  return checkThis(dir, st);
}

// `dir` without a trailing separator, so that the folder itself is examined.
std::filesystem::path Normal(const std::filesystem::path& dir) {
  std::filesystem::path normal = dir.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

std::string PreparePrivateDir(const std::filesystem::path& dir) {
  if (dir.empty()) return "no folder given";
  return Examine(Normal(dir), CheckPrivate, true);
}

bool EnsurePrivateDir(const std::filesystem::path& dir) { return PreparePrivateDir(dir).empty(); }

std::string CheckConfigDir(const std::filesystem::path& dir) {
  if (dir.empty()) return "no folder given";
  return Examine(Normal(dir), CheckSettingsFolder, false);
}

std::string PrepareConfigDir(const std::filesystem::path& dir) {
  if (dir.empty()) return "no folder given";
  return Examine(Normal(dir), CheckSettingsFolder, true);
}

}  // namespace kv::platform
