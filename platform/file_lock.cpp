// Exclusive flock'ed lock files.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kv::platform {

bool FileLock::LockOpenFile(int fd, Wait wait, int* error) {
  while (::flock(fd, wait == Wait::UntilFree ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (error != nullptr) *error = errno;
    return false;
  }
  return true;
}

void FileLock::UnlockOpenFile(int fd) { (void)::flock(fd, LOCK_UN); }

// `fd` is the opened lock file, invalid with errno set when opening failed.
std::optional<FileLock> FileLock::Lock(UniqueFd fd, Wait wait, int* error) {
  if (!fd) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  if (!LockOpenFile(fd.Get(), wait, error)) return std::nullopt;
  return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::Acquire(const std::filesystem::path& file, Wait wait, int* error) {
  return Lock(UniqueFd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600)), wait, error);
}

std::optional<FileLock> FileLock::Acquire(int folder, const std::string& name, Wait wait, int* error) {
  return Lock(UniqueFd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600)),
              wait, error);
}

}  // namespace kv::platform
