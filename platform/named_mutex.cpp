// Named mutexes as lock files held open.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/runtime_folders.h"
#include "platform/unique_fd.h"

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

namespace {

// Why a file found under the lock file's name cannot be the lock file; empty when it can.
// It must be this user's own plain file and nothing else besides: a file another user
// owns or reaches by another name is one they could hold locked, so that every holder
// waits for them.
std::string Unfit(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, not a lock file";
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a lock file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if (st.st_nlink != 1) return "it has other names (hard links)";
  return {};
}

// Reopenings in one acquisition, at most, while the lock file keeps being replaced.
constexpr int kMaxReopens = 8;

}  // namespace

struct NamedMutex::State {
  std::mutex threads;  // the threads of this process that use the mutex
  // Guarded by `threads`: the open lock file and what it is.
  UniqueFd file;
  dev_t device = 0;
  ino_t inode = 0;
};

NamedMutex::NamedMutex(std::string name) : NamedMutex(std::move(name), LockDir()) {}

NamedMutex::NamedMutex(std::string name, const std::filesystem::path& lockDir)
    : name_(std::move(name)), state_(std::make_shared<State>()) {
  std::error_code ec;
  lockFile_ = std::filesystem::absolute(lockDir / LockFileName(name_), ec);
  if (ec) lockFile_ = lockDir / LockFileName(name_);
  (void)Open();
}

std::string NamedMutex::Refusal(const std::string& reason) const {
  return "cannot lock " + name_ + " (lock file " + lockFile_.string() + "): " + reason;
}

std::string NamedMutex::Open() const {
  State& state = *state_;
  state.file.Reset();
  const CheckedFolder folder = OpenPrivateDir(lockFile_.parent_path());
  if (!folder.problem.empty()) return "cannot lock " + name_ + ": the lock folder cannot be used: " + folder.problem;
  const std::string name = lockFile_.filename().string();
  UniqueFd fd(::openat(folder.fd.Get(), name.c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
  struct stat st {};
  if (!fd) {
    const int failure = errno;
    const std::string unfit =
        ::fstatat(folder.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? Unfit(st) : std::string();
    return Refusal(unfit.empty() ? std::strerror(failure) : unfit);
  }
  if (::fstat(fd.Get(), &st) != 0) return Refusal(std::strerror(errno));
  if (std::string unfit = Unfit(st); !unfit.empty()) return Refusal(unfit);
  state.file = std::move(fd);
  state.device = st.st_dev;
  state.inode = st.st_ino;
  return {};
}

std::optional<NamedMutex::Guard> NamedMutex::Acquire(std::string* error) const { return Lock(true, error); }

std::optional<NamedMutex::Guard> NamedMutex::TryAcquire(std::string* error) const { return Lock(false, error); }

std::optional<NamedMutex::Guard> NamedMutex::Lock(bool wait, std::string* error) const {
  auto fail = [&](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return std::nullopt;
  };
  State& state = *state_;
  std::unique_lock threads(state.threads, std::defer_lock);
  if (wait)
    threads.lock();
  else if (!threads.try_lock())
    return fail(Refusal("it is held"));
  for (int reopened = 0;; ++reopened) {
    if (!state.file) {
      if (std::string problem = Open(); !problem.empty()) return fail(problem);
    }
    int failure = 0;
    if (!FileLock::LockOpenFile(state.file.Get(), wait ? FileLock::Wait::UntilFree : FileLock::Wait::No, &failure))
      return fail(Refusal(failure == EWOULDBLOCK ? std::string("it is held") : std::strerror(failure)));
    struct stat st {};
    if (::fstatat(AT_FDCWD, lockFile_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == state.device &&
        st.st_ino == state.inode)
      return Guard(state_, std::move(threads));
    // The path names another file now, or none: whoever opens it does not meet this lock.
    FileLock::UnlockOpenFile(state.file.Get());
    state.file.Reset();
    if (reopened == kMaxReopens) return fail(Refusal("it keeps being replaced"));
  }
}

NamedMutex::Guard::Guard(std::shared_ptr<State> state, std::unique_lock<std::mutex> threads)
    : state_(std::move(state)), threads_(std::move(threads)) {}

NamedMutex::Guard::~Guard() {
  if (state_ && threads_.owns_lock()) FileLock::UnlockOpenFile(state_->file.Get());
}

}  // namespace kv::platform
