// The throwing owner of a C stdio file.
#include "vfs/file_ptr.h"

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace KV520 {
namespace {

// A regular file opened for reading; anything else (a missing file, a folder, FIFO or
// device, also at the end of a link) is refused without being opened. A FIFO or device,
// or another file put at the name while it was opened, which the library's "打开文件失败"
// does not explain, is told in `failure` when given. Archives are written through
// platform's saver, so a mode that writes is refused too.
FILE* OpenForReading(const char* fileName, const char* mode, std::string* failure) {
  if (fileName == nullptr || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return nullptr;
  kv::platform::RegularFile file = kv::platform::OpenRegularFile(fileName);
  if (!file && (file.error == EINVAL || file.error == EAGAIN) && failure != nullptr)
    *failure = std::string("cannot read ") + fileName + ": " + file.reason;
  return kv::platform::ReadingStream(std::move(file));
}

}  // namespace

File_Ptr::File_Ptr(const char* fileName, const char* mode, std::string* failure)
    : File_Ptr(OpenForReading(fileName, mode, failure)) {}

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
