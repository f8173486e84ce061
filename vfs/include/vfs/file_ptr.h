// Owner of one open C stdio file whose operations throw on failure.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace KV520 {

class File_Ptr {
 public:
  // Thrown by value.
  enum FILE_EXCEPTION {
    FILE_OPEN_ERROR = 0,
    FILE_READ_ERROR = 1,
    FILE_WRITE_ERROR = 2,
    FILE_SEEK_ERROR = 3,
    FILE_TELL_ERROR = 4,
  };

  // fopen with a reading mode ("r", "rb"), for regular files only: a file that cannot be
  // opened, or a folder, FIFO or device, throws FILE_OPEN_ERROR, and such a file is never
  // opened (a FIFO never waited on, a device never acted on). `failure`, when given,
  // receives "cannot read <file>: not a regular file" for a FIFO, device or socket. Archives
  // are saved through platform's saver (platform/atomic_file.h): a mode that writes throws
  // FILE_OPEN_ERROR.
  File_Ptr(const char* fileName, const char* mode, std::string* failure = nullptr);
  // Takes an open stream over (the archive reader's: a reading stream of
  // platform/regular_file.h over the file's settled content, platform/atomic_file.h's
  // ReadSettled); a null one throws FILE_OPEN_ERROR.
  explicit File_Ptr(std::FILE* stream);
  File_Ptr(const File_Ptr&) = delete;
  File_Ptr& operator=(const File_Ptr&) = delete;

  // Transfer `count` items of `itemSize` bytes; fewer throw FILE_READ_ERROR / FILE_WRITE_ERROR.
  void read(void* buffer, size_t itemSize, size_t count);
  void write(const void* buffer, size_t itemSize, size_t count);
  void seek(long offset, int origin);  // FILE_SEEK_ERROR
  long tell();                         // FILE_TELL_ERROR
  // The open file's descriptor (for examining which file it is).
  int descriptor() const { return ::fileno(m_file.get()); }

 private:
  struct Closer {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<FILE, Closer> m_file;
};

}  // namespace KV520
