// Named mutexes as lock files.
#include "platform/named_mutex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

std::optional<NamedMutex::Guard> NamedMutex::Acquire(std::string* error) const { return Lock(true, error); }

std::optional<NamedMutex::Guard> NamedMutex::TryAcquire(std::string* error) const { return Lock(false, error); }

std::optional<NamedMutex::Guard> NamedMutex::Lock(bool wait, std::string* error) const {
  const CheckedFolder folder = OpenPrivateDir(lockFile_.parent_path());
  if (!folder.problem.empty()) {
    if (error != nullptr) *error = "cannot lock " + name_ + ": the lock folder cannot be used: " + folder.problem;
    return std::nullopt;
  }
  int failure = 0;
  auto lock = FileLock::Acquire(folder.fd.Get(), lockFile_.filename().string(),
                                wait ? FileLock::Wait::UntilFree : FileLock::Wait::No, &failure);
  if (!lock) {
    if (error != nullptr) {
      *error = "cannot lock " + name_ + " (lock file " + lockFile_.string() +
               "): " + (failure == EWOULDBLOCK ? std::string("it is held") : std::strerror(failure));
    }
    return std::nullopt;
  }
  return Guard(std::move(*lock));
}

// The note is the lock file's content; only the holder reads or writes it.
std::string NamedMutex::Guard::ReadNote() const {
  constexpr size_t kMaxNote = 256;
  char buffer[kMaxNote];
  ssize_t got;
  do {
    got = ::pread(lock_.Descriptor(), buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

bool NamedMutex::Guard::WriteNote(std::string_view note) const {
  if (::ftruncate(lock_.Descriptor(), 0) != 0) return false;
  if (note.empty()) return true;
  ssize_t put;
  do {
    put = ::pwrite(lock_.Descriptor(), note.data(), note.size(), 0);
  } while (put < 0 && errno == EINTR);
  return put == static_cast<ssize_t>(note.size());
}

}  // namespace kv::platform
