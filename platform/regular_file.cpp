// Opening files that are read whole: regular files only, judged before they are opened.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kv::platform {
namespace {

RegularFile Refused(int error, const char* reason = nullptr) {
  RegularFile file;
  file.error = error;
  file.reason = reason != nullptr ? reason : std::strerror(error);
  return file;
}

// Refused by its type: a folder as the system names it, anything else as not regular.
RegularFile RefusedByType(mode_t mode) {
  return S_ISDIR(mode) ? Refused(EISDIR) : Refused(EINVAL, kNotRegularFile);
}

}  // namespace

RegularFile OpenRegularFile(int folder, const char* name) {
  struct stat seen {};
  if (::fstatat(folder, name, &seen, 0) != 0) return Refused(errno);
  if (!S_ISREG(seen.st_mode)) return RefusedByType(seen.st_mode);
  // Without waiting and without taking a terminal: the name may have changed since.
  RegularFile file;
  file.fd.Reset(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.fd) return Refused(errno);
  if (::fstat(file.fd.Get(), &file.info) != 0) return Refused(errno);
  // Another regular file that took the name meanwhile (a save renamed over it) is read
  // as the file now at the name; its status is the open file's.
  if (!S_ISREG(file.info.st_mode)) return RefusedByType(file.info.st_mode);
  return file;
}

RegularFile OpenRegularFile(const std::filesystem::path& path) { return OpenRegularFile(AT_FDCWD, path.c_str()); }

std::FILE* ReadingStream(RegularFile&& file) {
  if (!file) return nullptr;
  std::FILE* stream = ::fdopen(file.fd.Get(), "rb");
  if (stream != nullptr) file.fd.Release();
  return stream;
}

namespace {

// The part of a file that a ReadingStream reads, and where it stands in it.
struct Range {
  UniqueFd fd;
  off_t start = 0;
  off_t length = 0;
  off_t at = 0;
};

ssize_t ReadRange(void* cookie, char* buffer, size_t size) {
  auto* range = static_cast<Range*>(cookie);
  if (range->at >= range->length) return 0;
  const size_t wanted = std::min(size, static_cast<size_t>(range->length - range->at));
  ssize_t got = 0;
  while ((got = ::pread(range->fd.Get(), buffer, wanted, range->start + range->at)) < 0 && errno == EINTR) continue;
  if (got > 0) range->at += got;
  return got;
}

int SeekRange(void* cookie, off64_t* offset, int whence) {
  auto* range = static_cast<Range*>(cookie);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? range->at : whence == SEEK_END ? range->length : -1;
  if (base < 0 || base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  *offset = range->at = base + *offset;
  return 0;
}

int CloseRange(void* cookie) {
  delete static_cast<Range*>(cookie);  // owned by the stream since fopencookie
  return 0;
}

}  // namespace

std::FILE* ReadingStream(int fd, off_t start, off_t length) {
  auto range = std::make_unique<Range>(Range{UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), start, length, 0});
  if (!range->fd) return nullptr;
  std::FILE* stream =
      ::fopencookie(range.get(), "rb", cookie_io_functions_t{ReadRange, nullptr, SeekRange, CloseRange});
  if (stream != nullptr) (void)range.release();
  return stream;
}

int ReadToEnd(int fd, size_t limit, std::string& content) {
  content.clear();
  char buffer[65536];
  while (content.size() <= limit) {
    const size_t wanted = std::min(sizeof buffer, limit - content.size() + 1);
    const ssize_t got = ::read(fd, buffer, wanted == 0 ? sizeof buffer : wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  return 0;
}

}  // namespace kv::platform
