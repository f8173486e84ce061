// The file-mode trace: write(2), rename(2) and renameat(2) of the test program, interposed. Calls from
// the program and from the libraries it loads reach these definitions first; each records
// what a live trace asks for and then hands the call to the next definition (the C
// library's, or a sanitizer's in front of it).
#include "platform/testing/file_mode_trace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace kv::platform::testing {
namespace {

struct TraceState {
  std::mutex mutex;
  std::atomic<bool> active{false};
  std::string folder;  // canonical, without a trailing slash
  std::vector<FileModeTrace::Step> steps;
};

TraceState& State() {
  static TraceState state;
  return state;
}

// The name within the traced folder of the canonical path `path`, or "" when it is not
// directly inside it.
std::string NameInFolder(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
    return {};
  std::string name = path.substr(folder.size() + 1);
  return name.find('/') == std::string::npos ? name : std::string();
}

void RecordWrite(int fd) {
  TraceState& state = State();
  if (!state.active.load()) return;
  const int saved = errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  struct stat info {};
  if (length > 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::lock_guard lock(state.mutex);
    const std::string name = NameInFolder(state.folder, std::string(target, static_cast<size_t>(length)));
    if (state.active.load() && !name.empty())
      state.steps.push_back({FileModeTrace::Step::Kind::Write, name, info.st_mode & 07777});
  }
  errno = saved;
}

// `folder` is AT_FDCWD or an open folder that a relative `from` is named in.
void RecordRename(int folder, const char* from) {
  TraceState& state = State();
  if (!state.active.load() || from == nullptr) return;
  const int saved = errno;
  std::string path = from;
  if (folder != AT_FDCWD && from[0] != '/') {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char name[PATH_MAX];
    const ssize_t length = ::readlink(link, name, sizeof name - 1);
    path = length > 0 ? std::string(name, static_cast<size_t>(length)) + "/" + from : std::string();
  }
  char resolved[PATH_MAX];
  struct stat info {};
  if (!path.empty() && ::realpath(path.c_str(), resolved) != nullptr && ::lstat(resolved, &info) == 0) {
    std::lock_guard lock(state.mutex);
    const std::string name = NameInFolder(state.folder, resolved);
    if (state.active.load() && !name.empty())
      state.steps.push_back({FileModeTrace::Step::Kind::Rename, name, info.st_mode & 07777});
  }
  errno = saved;
}

template <typename Function>
Function* Next(const char* name) {
  void* next = ::dlsym(RTLD_NEXT, name);
  if (next == nullptr) std::abort();  // no C library below: nothing can go on
  return reinterpret_cast<Function*>(next);
}

}  // namespace

FileModeTrace::FileModeTrace(const std::filesystem::path& folder) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.active.load()) throw std::logic_error("one file-mode trace at a time");
  state.folder = std::filesystem::canonical(folder).string();
  state.steps.clear();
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

}  // namespace kv::platform::testing

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static auto* const next = kv::platform::testing::Next<ssize_t(int, const void*, size_t)>("write");
  kv::platform::testing::RecordWrite(fd);
  return next(fd, buffer, count);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static auto* const next = kv::platform::testing::Next<int(const char*, const char*)>("rename");
  kv::platform::testing::RecordRename(AT_FDCWD, from);
  return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static auto* const next = kv::platform::testing::Next<int(int, const char*, int, const char*)>("renameat");
  kv::platform::testing::RecordRename(fromFolder, from);
  return next(fromFolder, from, toFolder, to);
}
