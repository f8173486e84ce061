// Opening a file that a program reads whole (a settings file, an image, a program, an
// Intel-HEX file): only a regular file is opened. Its type is looked at before the open,
// following links, so that a folder, FIFO or device at the name, or at the end of a link,
// is refused without being opened: opening a device can act on it, and a FIFO could hold
// the reader for ever. The open itself never waits, and what it opened is checked to be a
// regular file too (another one may have taken the name meanwhile: a save renamed over it).
//
//   RegularFile file = OpenRegularFile(path);
//   if (!file) return "cannot read " + path + ": " + file.reason;   // "not a regular file"
//   std::string content;
//   if (const int error = ReadToEnd(file.fd.Get(), limit, content)) ...;
//   if (content.size() > limit) ...;                                // longer than allowed
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace kv::platform {

// The reason a file that is neither regular nor a folder (a FIFO, a device, a socket) is
// refused.
inline constexpr const char* kNotRegularFile = "not a regular file";

struct RegularFile {
  UniqueFd fd;          // open for reading; invalid when the file is refused
  struct stat info {};  // the open file's status
  // The refusal: the errno of the failed step (ENOENT for a missing file, EISDIR for a
  // folder), EINVAL for another file that is not regular.
  int error = 0;
  std::string reason;  // the refusal in words: the system's text, or kNotRegularFile

  explicit operator bool() const { return fd.Valid(); }
};

// The file `name` in the folder open as `folder` (AT_FDCWD: a path), opened for reading
// when it is a regular file.
RegularFile OpenRegularFile(int folder, const char* name);
RegularFile OpenRegularFile(const std::filesystem::path& path);

// The opened file as a C stdio stream for reading, which then owns the descriptor; null
// when the file was refused or no stream could be made.
std::FILE* ReadingStream(RegularFile&& file);

// A C stdio stream for reading `length` bytes of the open file `fd` from `start` on, as a
// file of its own: it begins at `start`, ends after those bytes, and seeks within them. It
// reads through a copy of the descriptor, which it closes. Null when it cannot be made.
std::FILE* ReadingStream(int fd, off_t start, off_t length);

// What `fd` holds from its position to its end, in `content`; the read stops after
// `limit` + 1 bytes, so a content longer than `limit` tells a longer file. 0, or the errno
// of the failed read.
int ReadToEnd(int fd, size_t limit, std::string& content);

}  // namespace kv::platform
