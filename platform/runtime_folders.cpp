// The kit's runtime, state and lock folders, from the environment or the XDG defaults.
#include "platform/runtime_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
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

}  // namespace

std::filesystem::path RuntimeDir() {
  if (auto dir = FromEnvironment(kRuntimeDirVariable); !dir.empty()) return dir;
  if (auto dir = FromEnvironment("XDG_RUNTIME_DIR"); !dir.empty()) return dir / "kv520";
  return UserTempDir();
}

std::filesystem::path StateDir() {
  if (auto dir = FromEnvironment(kStateDirVariable); !dir.empty()) return dir;
  if (auto dir = FromEnvironment("XDG_STATE_HOME"); !dir.empty()) return dir / "kv520";
  if (auto home = FromEnvironment("HOME"); !home.empty()) return home / ".local/state/kv520";
  return UserTempDir() / "state";
}

std::filesystem::path ConfigDir() {
  if (auto dir = FromEnvironment("XDG_CONFIG_HOME"); !dir.empty()) return dir / "kv520";
  if (auto home = FromEnvironment("HOME"); !home.empty()) return home / ".config/kv520";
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
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0 && st.st_uid != geteuid())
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

std::string Prepare(const std::filesystem::path& dir, bool isTarget) {
  struct stat st {};
  if (isTarget ? ::lstat(dir.c_str(), &st) == 0 : ::stat(dir.c_str(), &st) == 0)
    return isTarget ? CheckPrivate(dir, st) : CheckParent(dir, st);
  if (errno != ENOENT) return "cannot examine " + dir.string() + ": " + std::strerror(errno);
  if (!dir.has_parent_path() || dir.parent_path() == dir) return dir.string() + " does not exist";
  if (std::string problem = Prepare(dir.parent_path(), false); !problem.empty()) return problem;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create " + dir.string() + ": " + std::strerror(errno);
  // Made now, or by someone else in the meantime: check what is there either way.
  if (::lstat(dir.c_str(), &st) != 0) return "cannot examine " + dir.string() + ": " + std::strerror(errno);
  return isTarget ? CheckPrivate(dir, st) : CheckParent(dir, st);
}

}  // namespace

std::string PreparePrivateDir(const std::filesystem::path& dir) {
  if (dir.empty()) return "no folder given";
  std::filesystem::path normal = dir.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return Prepare(normal, true);
}

bool EnsurePrivateDir(const std::filesystem::path& dir) { return PreparePrivateDir(dir).empty(); }

}  // namespace kv::platform
