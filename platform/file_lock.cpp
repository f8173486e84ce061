// Exclusive flock'ed lock files, and how long a save waits for another writer.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kv::platform {

// The limit comes from kLockTimeoutVariable as a whole number of milliseconds, at most 3,600,000.
// If it is unset, has a sign, space or trailing text, or goes over that maximum, the default of
// 10000 is used. Zero is accepted here, unlike in HidWaitLimit. For example, "2500" gives 2500 ms,
// and "2500ms" gives 10000 because `rest` stops before "ms".
std::chrono::milliseconds LockWaitLimit() {
  constexpr std::chrono::milliseconds kDefaultLockWait{10000};
  const char* text = std::getenv(kLockTimeoutVariable);
  if (text == nullptr) return kDefaultLockWait;
  unsigned long value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value > 3'600'000) return kDefaultLockWait;
  return std::chrono::milliseconds(value);
}

bool FileLock::LockOpenFile(int fd, Wait wait, int* error) {
  // With Wait::UntilFree this blocks until the exclusive flock is granted. Otherwise a lock held
  // elsewhere fails at once, with EWOULDBLOCK.
  while (::flock(fd, wait == Wait::UntilFree ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Any error other than EINTR ends the attempt, and its errno is reported only when `error` is
    // given.
    if (error != nullptr) *error = errno;
    return false;
  }
  return true;
}

void FileLock::UnlockOpenFile(int fd) { (void)::flock(fd, LOCK_UN); }

// `fd` is the opened lock file, invalid with errno set when opening failed.
std::optional<FileLock> FileLock::Lock(UniqueFd fd, Wait wait, int* error) {
  // errno still holds the failed open's error here, so it must be read before any other call can
  // change it.
  if (!fd) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  if (!LockOpenFile(fd.Get(), wait, error)) return std::nullopt;
  return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::Acquire(const std::filesystem::path& file, Wait wait, int* error) {
  // The lock file is created with mode 0600 if it is missing.
  return Lock(UniqueFd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600)), wait, error);
}

bool FileLock::IsHeld(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return false;
  // A non-blocking shared flock is refused only while someone holds an exclusive one, so
  // EWOULDBLOCK means held. A file that cannot be opened, or any other error, counts as not held.
  while (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EWOULDBLOCK;
  }
  return false;  // the shared lock goes with the descriptor
}

}  // namespace kv::platform
