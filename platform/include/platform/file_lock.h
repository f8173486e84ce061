// An exclusive lock on a file (flock), held while the object lives. The kernel releases it
// when the holding process dies, so a crash never leaves it taken. Each acquisition opens
// the file afresh, so acquisitions exclude each other between threads of one process too.
// LockOpenFile and UnlockOpenFile take and release the same lock on a descriptor that the
// caller keeps open (a lock on one open file is shared by every thread that uses it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace kv::platform {

// How long a save waits for another writer of the same file (a change of a settings or
// shared file, a rewrite in place still under way) before it gives up and says so:
// $KV520_LOCK_TIMEOUT_MS milliseconds, default 10000. Nothing that others may hold is
// ever waited on without this bound.
inline constexpr const char* kLockTimeoutVariable = "KV520_LOCK_TIMEOUT_MS";
std::chrono::milliseconds LockWaitLimit();

class FileLock {
 public:
  enum class Wait { UntilFree, No };

  // Opens `file` (creating it with mode 0600; the folder must exist) and locks it. Nothing
  // when that fails, with errno in `error`: EWOULDBLOCK when another holder has the lock
  // and `wait` is No.
  static std::optional<FileLock> Acquire(const std::filesystem::path& file, Wait wait, int* error = nullptr);

  // Whether another holder has the lock on `file` now. Looked at with a shared lock taken
  // and dropped at once: a missing file is not made, and two who look do not stop each
  // other (one who acquires meanwhile may find it taken, as with any other holder).
  static bool IsHeld(const std::filesystem::path& file);

  // The open lock file, for a holder that leaves data in it for the next holder.
  int Descriptor() const { return fd_.Get(); }

  // Locks the open file `fd` without taking the descriptor over; false with errno in
  // `error` as above.
  static bool LockOpenFile(int fd, Wait wait, int* error = nullptr);
  static void UnlockOpenFile(int fd);

 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  static std::optional<FileLock> Lock(UniqueFd fd, Wait wait, int* error);

  UniqueFd fd_;
};

}  // namespace kv::platform
