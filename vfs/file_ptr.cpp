// The throwing owner of a C stdio file.
#include "vfs/file_ptr.h"

namespace KV520 {

File_Ptr::File_Ptr(std::FILE* stream) : m_file(stream) {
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
