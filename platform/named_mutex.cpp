// Named mutexes as lock files.
#include "platform/named_mutex.h"

#include <cstdio>

#include "platform/runtime_folders.h"

namespace kv::platform {

std::string LockFileName(const std::string& name) {
  std::string readable;
  for (char c : name) {
    if (readable.size() == 100) break;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    readable += plain ? c : '_';
  }
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx.lock", static_cast<unsigned long long>(hash));
  return readable + suffix;
}

NamedMutex::NamedMutex(std::string name) : NamedMutex(std::move(name), LockDir()) {}

NamedMutex::NamedMutex(std::string name, std::filesystem::path lockDir)
    : name_(std::move(name)), lockFile_(lockDir / LockFileName(name_)) {}

std::optional<NamedMutex::Guard> NamedMutex::Acquire() const { return Lock(true); }

std::optional<NamedMutex::Guard> NamedMutex::TryAcquire() const { return Lock(false); }

std::optional<NamedMutex::Guard> NamedMutex::Lock(bool wait) const {
  if (!EnsurePrivateDir(lockFile_.parent_path())) return std::nullopt;
  return FileLock::Acquire(lockFile_, wait ? FileLock::Wait::UntilFree : FileLock::Wait::No);
}

}  // namespace kv::platform
