// Exclusive flock'ed lock files, and waits for them that end.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kv::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultLockWait{10000};
constexpr std::chrono::milliseconds kLongestPause{50};

// Sleeps a little longer each time, never past `deadline`. False when the deadline has passed.
bool PauseUntil(Clock::time_point deadline, std::chrono::milliseconds& pause) {
  const Clock::time_point now = Clock::now();
  if (now >= deadline) return false;
  std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
  pause = std::min(pause * 2, kLongestPause);
  return true;
}

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Who may remove the file `info` from the opened folder, by the folder's bits: in a
// sticky folder its owner, the folder's owner and root; elsewhere whoever may write in
// the folder (in a group folder, every member of its group).
std::string WhoMayRemove(int folder, const struct stat& info) {
  struct stat place {};
  if (::fstat(folder, &place) != 0) return "whoever may write in its folder can remove it";
  if ((place.st_mode & S_ISVTX) == 0) {
    if ((place.st_mode & S_IWOTH) != 0) return "anyone can remove it, since everyone may write in its folder";
    if ((place.st_mode & S_IWGRP) != 0)
      return "the folder's owner, the members of its group " + std::to_string(place.st_gid) +
             " and root can remove it";
    return "the folder's owner (user " + std::to_string(place.st_uid) + ") or root can remove it";
  }
  if (place.st_uid == info.st_uid || place.st_uid == 0) return "only that user or root can remove it";
  return "only that user, the folder's owner (user " + std::to_string(place.st_uid) + ") or root can remove it";
}

}  // namespace

std::chrono::milliseconds LockWaitLimit() {
  const char* text = std::getenv(kLockTimeoutVariable);
  if (text == nullptr) return kDefaultLockWait;
  unsigned long value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value > 3'600'000) return kDefaultLockWait;
  return std::chrono::milliseconds(value);
}

int LockWithin(int fd, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || !PauseUntil(deadline, pause)) return error;
  }
}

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

std::optional<FileLock> FileLock::AcquireShared(int folder, const std::string& name, mode_t mode, gid_t group,
                                                const std::string& shown, std::string* why) {
  const auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  const Clock::time_point deadline = Clock::now() + LockWaitLimit();
  std::chrono::milliseconds pause{1};
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (;;) {
    UniqueFd fd(::openat(folder, name.c_str(), kFlags));
    bool made = false;
    if (!fd && errno == ENOENT) {
      // Made 0600 and given its bits at once: another user who opens it in between is
      // refused and tries again.
      fd.Reset(::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
      if (!fd && errno == EEXIST && PauseUntil(deadline, pause)) continue;
      if (!fd) return fail("cannot make the lock file " + shown + ": " + std::strerror(errno));
      made = true;
    }
    if (!fd) {
      const int error = errno;
      if (error == EACCES && PauseUntil(deadline, pause)) continue;
      std::string reason = "cannot open the lock file " + shown + ": " + std::strerror(error);
      struct stat info {};
      if (error == EACCES && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        reason += " (it belongs to user " + std::to_string(info.st_uid) + ", mode " + OctalMode(info.st_mode) +
                  "; " + WhoMayRemove(folder, info) + ")";
      }
      return fail(reason);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
      return fail("cannot examine the lock file " + shown + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail("the lock file " + shown + " is not a regular file");
    if (made || (info.st_uid == ::geteuid() && ((info.st_mode & 07777) != mode || info.st_gid != group))) {
      // Owner's group first: a change of group can clear bits. Where the maker is no
      // member of the group, the lock file keeps the maker's; its bits still apply.
      if (info.st_gid != group) (void)::fchown(fd.Get(), static_cast<uid_t>(-1), group);
      (void)::fchmod(fd.Get(), mode);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (const int error = LockWithin(fd.Get(), std::max(left, std::chrono::milliseconds(0)))) {
      if (error == EWOULDBLOCK) {
        return fail("another program holds the lock file " + shown + " and did not let it go within " +
                    std::to_string(LockWaitLimit().count()) + " ms; try again later");
      }
      return fail("cannot lock " + shown + ": " + std::strerror(error));
    }
    // Another user who may write in the folder can remove the lock file or put another in
    // its place: a lock on a file that no longer has the name excludes nobody.
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino) {
      if (PauseUntil(deadline, pause)) continue;
      return fail("the lock file " + shown + " was replaced again and again while it was taken; try again later");
    }
    return FileLock(std::move(fd));
  }
}

}  // namespace kv::platform
