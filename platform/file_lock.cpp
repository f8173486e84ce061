// Exclusive flock'ed lock files.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kv::platform {

// `fd` is the opened lock file, invalid with errno set when opening failed.
std::optional<FileLock> FileLock::Lock(UniqueFd fd, Wait wait, int* error) {
  int failure = fd ? 0 : errno;
  while (fd && ::flock(fd.Get(), wait == Wait::UntilFree ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    failure = errno;
    break;
  }
  if (failure == 0) return FileLock(std::move(fd));
  if (error != nullptr) *error = failure;
  return std::nullopt;
}

std::optional<FileLock> FileLock::Acquire(const std::filesystem::path& file, Wait wait, int* error) {
  return Lock(UniqueFd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600)), wait, error);
}

std::optional<FileLock> FileLock::Acquire(int folder, const std::string& name, Wait wait, int* error) {
  return Lock(UniqueFd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600)),
              wait, error);
}

}  // namespace kv::platform
