// The throwing owner of a C stdio file.
#include "vfs/file_ptr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace KV520 {
namespace {

// The open(2) flags of an fopen mode ("r", "wb", "a+" ...), or -1 for a mode it does not know.
int OpenFlags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return update ? O_RDWR : O_RDONLY;
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
  }
}

// Opens only a regular file. The open never blocks (a FIFO without a writer would wait
// for ever), and a FIFO, device or folder is refused before anything is read from it.
FILE* OpenRegularFile(const char* fileName, const char* mode) {
  if (fileName == nullptr || mode == nullptr) return nullptr;
  const int flags = OpenFlags(mode);
  if (flags < 0) return nullptr;
  const int fd = ::open(fileName, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  FILE* file = nullptr;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, flags & O_APPEND) == 0)
    file = ::fdopen(fd, mode);
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

File_Ptr::File_Ptr(const char* fileName, const char* mode) : m_file(OpenRegularFile(fileName, mode)) {
  if (!m_file) throw FILE_OPEN_ERROR;
}

void File_Ptr::read(void* buffer, size_t itemSize, size_t count) {
  if (std::fread(buffer, itemSize, count, m_file.get()) < count) throw FILE_READ_ERROR;
}

void File_Ptr::write(const void* buffer, size_t itemSize, size_t count) {
  if (std::fwrite(buffer, itemSize, count, m_file.get()) < count) throw FILE_WRITE_ERROR;
}

void File_Ptr::seek(long offset, int origin) {
  if (std::fseek(m_file.get(), offset, origin) != 0) throw FILE_SEEK_ERROR;
}

long File_Ptr::tell() {
  const long position = std::ftell(m_file.get());
  if (position < 0) throw FILE_TELL_ERROR;
  return position;
}

}  // namespace KV520
