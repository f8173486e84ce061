// Atomic replacement of a file through a flushed temporary file and a rename.
#include "platform/atomic_file.h"

#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/unique_fd.h"

namespace kv::platform {
namespace {

using Failure = AtomicWriteResult::Failure;

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on links in a path
constexpr int kNameAttempts = 64;

AtomicWriteResult Fail(Failure failure, int error) { return {failure, error}; }

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The file a write really replaces: symbolic links are followed (also one that names a
// file not made yet), so the links stay and their target gets the content.
bool ResolveTarget(std::filesystem::path& path, int& error) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
      error = errno;
      return false;
    }
    const std::filesystem::path next(std::string(target, static_cast<size_t>(length)));
    path = next.is_absolute() ? next : FolderOf(path) / next;
  }
  error = ELOOP;
  return false;
}

// The permission bits of an existing target (which must be a regular file this process
// may write), or nothing for a new file.
AtomicWriteResult ProbeTarget(const std::filesystem::path& target, bool& exists, mode_t& mode) {
  exists = false;
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return errno == ENOENT ? AtomicWriteResult{} : Fail(Failure::Open, errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Fail(Failure::Open, errno);
  if (!S_ISREG(info.st_mode)) return Fail(Failure::Open, EISDIR);
  exists = true;
  mode = info.st_mode & 07777;
  return {};
}

// A temporary file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(const std::filesystem::path& target, mode_t mode) {
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts && !fd_; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
      name_ = FolderOf(target) / ("." + target.filename().string() + suffix + ".tmp");
      fd_.Reset(::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (!fd_ && errno != EEXIST) break;
    }
    openError_ = fd_ ? 0 : errno;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    const bool made = openError_ == 0;
    fd_.Reset();
    if (made && !renamed_) ::unlink(name_.c_str());
  }

  // errno when the file could not be made, else 0.
  int OpenError() const { return openError_; }

  // The existing target's permission bits, before any byte is written. Where a file
  // system has no permission bits this fails harmlessly: the mount decides them.
  void KeepMode(mode_t mode) { (void)::fchmod(fd_.Get(), mode); }

  // A second handle of the file that stays valid after Finish and the rename.
  UniqueFd Duplicate() const { return UniqueFd(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0)); }

  int Write(std::string_view content) {
    while (!content.empty()) {
      const ssize_t put = ::write(fd_.Get(), content.data(), content.size());
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return ENOSPC;
      content.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }

  // Flushes and closes; the close is checked too (some file systems report a failed
  // write only there).
  int Finish() {
    if (::fsync(fd_.Get()) != 0) return errno;
    if (::close(fd_.Release()) != 0) return errno;
    return 0;
  }

  int RenameOver(const std::filesystem::path& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) return errno;
    renamed_ = true;
    return 0;
  }

 private:
  std::filesystem::path name_;
  UniqueFd fd_;
  int openError_ = 0;
  bool renamed_ = false;
};

// Makes the rename durable. Its failure is not reported: the target holds the new content
// by then, and a caller told "failed" would wrongly believe the old one is still there.
void FlushFolder(const std::filesystem::path& target) {
  UniqueFd fd(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.Get());
}

}  // namespace

std::string AtomicWriteResult::Message(const std::filesystem::path& path) const {
  const std::string reason = std::strerror(error);
  switch (failure) {
    case Failure::None: return {};
    case Failure::Open: return "cannot open " + path.string() + " for writing: " + reason;
    case Failure::Write: break;
  }
  return "cannot write " + path.string() + ": " + reason;
}

namespace {

enum class Access { Ordinary, Secret, OwnerOnly };

AtomicWriteResult Replace(const std::filesystem::path& path, std::string_view content, mode_t newFileMode,
                          Access access) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  std::filesystem::path target = path;
  int error = 0;
  if (!ResolveTarget(target, error)) return Fail(Failure::Open, error);
  bool exists = false;
  mode_t mode = 0;
  if (AtomicWriteResult probe = ProbeTarget(target, exists, mode); !probe) return probe;

  // Private until the target's own bits are set, so no content is ever more readable. A
  // secret stays private until it has replaced the target: only then does an existing
  // target's choice of bits apply to it again.
  const bool secret = access != Access::Ordinary;
  TemporaryFile temporary(target, exists || secret ? 0600 : newFileMode);
  if (const int openError = temporary.OpenError()) return Fail(Failure::Open, openError);
  UniqueFd keepModeLater;
  if (exists && access == Access::Ordinary) temporary.KeepMode(mode);
  if (exists && access == Access::Secret) {
    keepModeLater = temporary.Duplicate();
    if (!keepModeLater) return Fail(Failure::Open, errno);
  }
  if ((error = temporary.Write(content)) != 0 || (error = temporary.Finish()) != 0 ||
      (error = temporary.RenameOver(target)) != 0)
    return Fail(Failure::Write, error);
  if (keepModeLater) (void)::fchmod(keepModeLater.Get(), mode);  // as KeepMode: may fail harmlessly
  FlushFolder(target);
  return {};
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode) {
  return Replace(path, content, newFileMode, Access::Ordinary);
}

AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode) {
  return Replace(path, content, 0600, mode == SecretFileMode::OwnerOnly ? Access::OwnerOnly : Access::Secret);
}

namespace {

// ".<name>.<8 hex digits>.tmp", as TemporaryFile names them.
bool IsTemporaryFileName(const std::string& name) {
  constexpr std::string_view kEnd = ".tmp";
  constexpr size_t kSuffix = 1 + 8 + 4;  // ".xxxxxxxx.tmp"
  if (name.size() < 1 + 1 + kSuffix || name[0] != '.' || !name.ends_with(kEnd)) return false;
  const size_t dot = name.size() - kSuffix;
  if (name[dot] != '.') return false;
  for (size_t i = dot + 1; i < dot + 9; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

}  // namespace

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code error;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && IsTemporaryFileName(entry.path().filename().string()) &&
        std::filesystem::remove(entry.path(), ignored))
      ++removed;
  }
  return removed;
}

}  // namespace kv::platform
