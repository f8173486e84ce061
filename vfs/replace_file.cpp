// Atomic replacement of a file through a flushed temporary file and a rename.
#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "vfs/file_ptr.h"

namespace KV520 {
namespace {

constexpr int kNameAttempts = 64;

// The file a save really writes: a symbolic link is followed, so the link stays.
std::string ResolveTarget(const char* fileName) {
  struct stat info {};
  if (lstat(fileName, &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(fileName, resolved) != nullptr) return resolved;
  }
  return fileName;
}

// The permission bits to give the new file: those of the existing target, or none for a
// new one (the creation mode and the umask then decide, as for any new file).
bool ProbeTarget(const std::string& target, mode_t& mode) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) throw File_Ptr::FILE_OPEN_ERROR;
    return false;
  }
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  if (!regular) throw File_Ptr::FILE_OPEN_ERROR;
  mode = info.st_mode & 07777;
  return true;
}

// A temporary file beside the target, removed again unless it was committed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
      m_name = (folder / ("." + path.filename().string() + suffix + ".tmp")).string();
      m_fd = open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) throw File_Ptr::FILE_OPEN_ERROR;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_committed) unlink(m_name.c_str());
  }

  void Write(const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t written = write(m_fd, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw File_Ptr::FILE_WRITE_ERROR;
      data += written;
      size -= static_cast<size_t>(written);
    }
  }

  void Finish(bool keepMode, mode_t mode) {
    if (keepMode) fchmod(m_fd, mode);  // a failure only leaves the default permissions
    if (fsync(m_fd) != 0) throw File_Ptr::FILE_WRITE_ERROR;
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) throw File_Ptr::FILE_WRITE_ERROR;
  }

  void RenameOver(const std::string& target) {
    if (std::rename(m_name.c_str(), target.c_str()) != 0) throw File_Ptr::FILE_WRITE_ERROR;
    m_committed = true;
  }

 private:
  std::string m_name;
  int m_fd = -1;
  bool m_committed = false;
};

// Makes the rename itself durable; a failure here no longer endangers either file.
void FlushFolder(const std::string& target) {
  const std::filesystem::path path(target);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void ReplaceFileContents(const char* fileName, const uint8_t* data, size_t size) {
  if (fileName == nullptr || *fileName == '\0') throw File_Ptr::FILE_OPEN_ERROR;
  const std::string target = ResolveTarget(fileName);
  mode_t mode = 0;
  const bool exists = ProbeTarget(target, mode);
  TemporaryFile temporary(target);
  temporary.Write(data, size);
  temporary.Finish(exists, mode);
  temporary.RenameOver(target);
  FlushFolder(target);
}

}  // namespace KV520
