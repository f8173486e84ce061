// The file-step trace: the calls that change files, interposed. Calls from the program and
// from the libraries it loads reach these definitions first; each records what a live
// trace asks for, kills the process or fails the call where the trace says so, and
// otherwise hands the call to the next definition (the C library's, or a sanitizer's in
// front of it).
#include "platform/testing/file_mode_trace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace kv::platform::testing {
namespace {

using Kind = FileModeTrace::Step::Kind;
constexpr std::size_t kNever = static_cast<std::size_t>(-1);

struct TraceState {
  std::mutex mutex;
  std::atomic<bool> active{false};
  std::string folder;  // canonical, without a trailing slash
  std::vector<FileModeTrace::Step> steps;
  std::size_t killBefore = kNever;
  std::size_t failFirst = kNever;
  std::size_t failCount = 0;
  int failError = 0;
  bool refuseNameless = false;
  std::atomic<bool> hideBirthTimes{false};
};

TraceState& State() {
  static TraceState state;
  return state;
}

// The name within the traced folder of the canonical path `path`, or "" when it is not
// directly inside it. A file removed while open is named with " (deleted)" after it.
std::string NameInFolder(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
    return {};
  std::string name = path.substr(folder.size() + 1);
  return name.find('/') == std::string::npos ? name : std::string();
}

std::string LinkText(const char* link) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::string PathOfFd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  return LinkText(link);
}

// The path of `name` in `folder` (AT_FDCWD or an open folder) with its folder made
// canonical, and the file's bits (its own, not a link's target's).
std::string PathAt(int folder, const char* name, mode_t& mode) {
  if (name == nullptr) return {};
  std::string path = name;
  if (folder != AT_FDCWD && name[0] != '/') path = PathOfFd(folder) + "/" + name;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  if (::realpath(dir.c_str(), resolved) == nullptr) return {};
  struct stat info {};
  const std::string canonical = std::string(resolved) + "/" + path.substr(slash + 1);
  mode = ::lstat(canonical.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  return canonical;
}

// One call on the file at `path` (empty: not a file of interest). Records it as a step of
// a live trace that covers it, kills the process where the trace says so, and answers the
// errno the call is to fail with instead of being carried out, if any.
std::optional<int> Traced(Kind kind, const std::string& path, mode_t mode) {
  TraceState& state = State();
  if (!state.active.load() || path.empty()) return std::nullopt;
  const int saved = errno;
  std::optional<int> failure;
  {
    std::lock_guard lock(state.mutex);
    const std::string name = NameInFolder(state.folder, path);
    if (state.active.load() && !name.empty()) {
      const std::size_t number = state.steps.size();
      state.steps.push_back({kind, name, mode});
      if (number == state.killBefore) ::raise(SIGKILL);
      if (number >= state.failFirst && number - state.failFirst < state.failCount) failure = state.failError;
    }
  }
  errno = saved;
  return failure;
}

std::optional<int> TracedFd(Kind kind, int fd) {
  if (!State().active.load()) return std::nullopt;
  const int saved = errno;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const std::string path = regular ? PathOfFd(fd) : std::string();
  errno = saved;
  return Traced(kind, path, info.st_mode & 07777);
}

std::optional<int> TracedFd(Kind kind, int fd);

std::optional<int> TracedAt(Kind kind, int folder, const char* name) {
  if (!State().active.load()) return std::nullopt;
  // A file named through its descriptor (a file made without a name gets one so).
  constexpr std::string_view kOwnFds = "/proc/self/fd/";
  if (folder == AT_FDCWD && name != nullptr && std::string_view(name).starts_with(kOwnFds))
    return TracedFd(kind, std::atoi(name + kOwnFds.size()));
  const int saved = errno;
  mode_t mode = 0;
  const std::string path = PathAt(folder, name, mode);
  errno = saved;
  return Traced(kind, path, mode);
}

template <typename Function>
Function* Next(const char* name) {
  void* next = ::dlsym(RTLD_NEXT, name);
  if (next == nullptr) std::abort();  // no C library below: nothing can go on
  return reinterpret_cast<Function*>(next);
}

// The call's result: -1 with the injected errno, or what the real call answers.
template <typename Result, typename Call>
Result Carry(const std::optional<int>& failure, Call call) {
  if (failure) {
    errno = *failure;
    return -1;
  }
  return call();
}

}  // namespace

FileModeTrace::FileModeTrace(const std::filesystem::path& folder) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.active.load()) throw std::logic_error("one file-mode trace at a time");
  state.folder = std::filesystem::canonical(folder).string();
  state.steps.clear();
  state.killBefore = kNever;
  state.failFirst = kNever;
  state.failCount = 0;
  state.refuseNameless = false;
  state.active.store(true);
}

FileModeTrace::~FileModeTrace() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.active.store(false);
}

std::vector<FileModeTrace::Step> FileModeTrace::Steps() const {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  return state.steps;
}

void FileModeTrace::KillBefore(std::size_t step) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.killBefore = step;
}

void FileModeTrace::FailSteps(std::size_t first, std::size_t count, int error) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.failFirst = first;
  state.failCount = count;
  state.failError = error;
}

void FileModeTrace::RefuseFilesWithoutName() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.refuseNameless = true;
}

void FileModeTrace::HideBirthTimes(bool hide) { State().hideBirthTimes.store(hide); }

namespace {

// Whether a trace refuses a file without a name in the folder open as `folder`.
bool RefusedNameless(int folder, int flags) {
  TraceState& state = State();
  if (!state.active.load() || (flags & O_TMPFILE) != O_TMPFILE) return false;
  const int saved = errno;
  char resolved[PATH_MAX];
  const std::string path = PathOfFd(folder);
  const bool inFolder = !path.empty() && ::realpath(path.c_str(), resolved) != nullptr;
  errno = saved;
  std::lock_guard lock(state.mutex);
  return inFolder && state.refuseNameless && state.folder == resolved;
}

}  // namespace

}  // namespace kv::platform::testing

namespace trace = kv::platform::testing;

extern "C" int openat(int folder, const char* name, int flags, ...) {
  static auto* const next = trace::Next<int(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  if (trace::RefusedNameless(folder, flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next(folder, name, flags, mode);
}

extern "C" int statx(int folder, const char* name, int flags, unsigned mask, struct statx* info) noexcept {
  static auto* const next = trace::Next<int(int, const char*, int, unsigned, struct statx*)>("statx");
  const int result = next(folder, name, flags, mask, info);
  if (result == 0 && trace::State().hideBirthTimes.load()) {
    info->stx_mask &= ~unsigned{STATX_BTIME};
    info->stx_btime = {};
  }
  return result;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static auto* const next = trace::Next<ssize_t(int, const void*, size_t)>("write");
  return trace::Carry<ssize_t>(trace::TracedFd(trace::Kind::Write, fd), [&] { return next(fd, buffer, count); });
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static auto* const next = trace::Next<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  return trace::Carry<ssize_t>(trace::TracedFd(trace::Kind::Write, fd),
                               [&] { return next(fd, buffer, count, offset); });
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
  static auto* const next = trace::Next<int(int, off_t)>("ftruncate");
  return trace::Carry<int>(trace::TracedFd(trace::Kind::Truncate, fd), [&] { return next(fd, length); });
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  static auto* const next = trace::Next<int(int, mode_t)>("fchmod");
  return trace::Carry<int>(trace::TracedFd(trace::Kind::Chmod, fd), [&] { return next(fd, mode); });
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept {
  static auto* const next = trace::Next<int(int, uid_t, gid_t)>("fchown");
  return trace::Carry<int>(trace::TracedFd(trace::Kind::Chown, fd), [&] { return next(fd, owner, group); });
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto* const next = trace::Next<int(const char*, const char*)>("rename");
  return trace::Carry<int>(trace::TracedAt(trace::Kind::Rename, AT_FDCWD, from), [&] { return next(from, to); });
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static auto* const next = trace::Next<int(int, const char*, int, const char*)>("renameat");
  return trace::Carry<int>(trace::TracedAt(trace::Kind::Rename, fromFolder, from),
                           [&] { return next(fromFolder, from, toFolder, to); });
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
  static auto* const next = trace::Next<int(int, const char*, int, const char*, unsigned)>("renameat2");
  return trace::Carry<int>(trace::TracedAt(trace::Kind::Rename, fromFolder, from),
                           [&] { return next(fromFolder, from, toFolder, to, flags); });
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  static auto* const next = trace::Next<int(int, const char*, int, const char*, int)>("linkat");
  return trace::Carry<int>(trace::TracedAt(trace::Kind::Link, fromFolder, from),
                           [&] { return next(fromFolder, from, toFolder, to, flags); });
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
  static auto* const next = trace::Next<int(int, const char*, int)>("unlinkat");
  return trace::Carry<int>(trace::TracedAt(trace::Kind::Unlink, folder, name),
                           [&] { return next(folder, name, flags); });
}
