// The kit's runtime, state and lock folders, from the environment or the XDG defaults.
#include "platform/runtime_folders.h"

#include <cerrno>
#include <cstdlib>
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

bool EnsurePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  if (!dir.has_parent_path() || dir.parent_path() == dir) return false;
  if (!EnsurePrivateDir(dir.parent_path())) return false;
  if (mkdir(dir.c_str(), 0700) == 0) return true;
  return errno == EEXIST && std::filesystem::is_directory(dir, ec);
}

}  // namespace kv::platform
