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

  // Takes an open stream over (for reading an archive: a reading stream of
  // platform/regular_file.h over the file's settled content, which the archive code opens
  // as platform/atomic_file.h reads files, a regular file only); a null one throws
  // FILE_OPEN_ERROR. Archives are saved through platform's saver.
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
