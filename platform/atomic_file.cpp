// Atomic replacement of a file through a flushed temporary file and a rename.
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::string_view kBackupEnd = ".bak";
constexpr size_t kSuffixSize = 1 + 8 + 4;  // ".xxxxxxxx.tmp" or ".xxxxxxxx.bak"

constexpr const char* kUntrustedLink = "it is a link that another user made in a shared folder";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kSharedFolder = "it belongs to another user and lies in a shared folder";
constexpr const char* kSecretForOthers = "it belongs to another user, and the secret it would hold is kept from others";

AtomicWriteResult Fail(Failure failure, int error, const char* reason = nullptr) {
  AtomicWriteResult result;
  result.failure = failure;
  result.error = error;
  result.reason = reason;
  return result;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

bool SharedStickyFolder(const FolderFacts& folder) {
  return (folder.mode & S_ISVTX) != 0 && (folder.mode & (S_IWGRP | S_IWOTH)) != 0;
}

WriterFacts CurrentWriter() {
  WriterFacts writer;
  writer.uid = ::geteuid();
  writer.groups.push_back(::getegid());
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<size_t>(count));
    const int got = ::getgroups(count, more.data());
    if (got > 0) writer.groups.insert(writer.groups.end(), more.begin(), more.begin() + got);
  }
  return writer;
}

// The part of a target's name that its temporary and backup files carry: the whole name
// where ".<name>.xxxxxxxx.tmp" fits NAME_MAX, else its start (never cut inside a UTF-8
// character).
std::string CarriedName(const std::string& name) {
  constexpr size_t kRoom = NAME_MAX - 1 - kSuffixSize;
  if (name.size() <= kRoom) return name;
  size_t end = kRoom;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string CompanionName(const std::string& carried, unsigned number, std::string_view end) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%08x", number);
  std::string name;
  name.reserve(1 + carried.size() + kSuffixSize);
  name.push_back('.');
  name.append(carried);
  name.append(digits);
  name.append(end);
  return name;
}

// ".xxxxxxxx<end>" with eight lower-case hex digits.
bool IsCompanionSuffix(std::string_view suffix, std::string_view end) {
  if (suffix.size() != kSuffixSize || suffix[0] != '.' || !suffix.ends_with(end)) return false;
  return std::all_of(suffix.begin() + 1, suffix.begin() + 9,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A temporary or backup file of `carried` (".<carried>.xxxxxxxx<end>").
bool IsCompanionOf(std::string_view entry, const std::string& carried, std::string_view end) {
  return entry.size() == 1 + carried.size() + kSuffixSize && entry[0] == '.' &&
         entry.substr(1, carried.size()) == carried && IsCompanionSuffix(entry.substr(1 + carried.size()), end);
}

// Any replacement's temporary file (".<name>.xxxxxxxx.tmp").
bool IsTemporaryFileName(std::string_view entry) {
  return entry.size() >= 2 + kSuffixSize && entry[0] == '.' &&
         IsCompanionSuffix(entry.substr(entry.size() - kSuffixSize), kTemporaryEnd);
}

// Removes `name` from `folder` when it is a regular file that no writer holds locked: its
// writer is gone and can never finish it.
bool RemoveIfAbandoned(int folder, const char* name) {
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat held {};
  if (!fd || ::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
  // Where locks are not supported nothing tells a live writer: the file stays.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino)
    return false;
  return ::unlinkat(folder, name, 0) == 0;
}

template <typename Matches>
int RemoveAbandoned(int folder, Matches matches) {
  DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing))
    if (matches(std::string_view(entry->d_name)) && RemoveIfAbandoned(folder, entry->d_name)) ++removed;
  ::closedir(listing);
  return removed;
}

int RemoveAbandonedCompanions(int folder, const std::string& target, std::string_view end) {
  const std::string carried = CarriedName(target);
  return RemoveAbandoned(folder, [&](std::string_view entry) { return IsCompanionOf(entry, carried, end); });
}

// The folder a path lies in, opened: for reading where it may be listed and flushed, else
// only as a place that names are looked up in.
UniqueFd OpenFolder(int base, const std::filesystem::path& folder) {
  UniqueFd fd(::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd && errno == EACCES) fd.Reset(::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd;
}

// The file a write really replaces, as its opened folder and its name there.
struct Target {
  UniqueFd folder;
  std::string name;
  std::filesystem::path path;  // for messages
};

// Follows symbolic links (also one that names a file not made yet), so the links stay and
// their target gets the content; each link is looked at in its opened folder and followed
// only when the shared-folder rule allows it. `name` is looked up in `start`; `shown` names
// it in messages. Each folder is opened anew (as "." of `start` first), for reading where
// it may be read, so that an O_PATH `start` still lets the folder be listed and flushed.
AtomicWriteResult Resolve(int start, const std::string& name, const std::filesystem::path& shown, Target& target) {
  UniqueFd held;                           // the folder a relative link was found in
  int base = start;                        // the folder `current` is relative to
  std::filesystem::path current = name;    // as opened
  std::filesystem::path shownNow = shown;  // as named in messages
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::string leaf = current.filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..") return Fail(Failure::Open, EISDIR);
    UniqueFd folder = OpenFolder(base, FolderOf(current));
    if (!folder) return Fail(Failure::Open, errno);
    struct stat link {};
    if (::fstatat(folder.Get(), leaf.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
      target = {std::move(folder), std::move(leaf), shownNow};
      return {};
    }
    struct stat folderInfo {};
    if (::fstat(folder.Get(), &folderInfo) != 0) return Fail(Failure::Open, errno);
    if (!MayFollowLink(link.st_uid, {folderInfo.st_uid, folderInfo.st_mode}, ::geteuid()))
      return Fail(Failure::Open, EACCES, kUntrustedLink);
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(folder.Get(), leaf.c_str(), text, sizeof text - 1);
    if (length < 0) return Fail(Failure::Open, errno);
    const std::filesystem::path next(std::string(text, static_cast<size_t>(length)));
    shownNow = next.is_absolute() ? next : FolderOf(shownNow) / next;
    if (next.is_absolute()) {
      held.Reset();
      base = AT_FDCWD;
    } else {
      held = std::move(folder);
      base = held.Get();
    }
    current = next;
  }
  return Fail(Failure::Open, ELOOP);
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t put = ::write(fd, content.data(), content.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    content.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

// A temporary or backup file beside the target. Its writer holds an flock on it from
// creation until the name is gone (renamed over the target or removed), so a file of this
// name that nobody holds locked is an abandoned one.
class CompanionFile {
 public:
  CompanionFile(int folder, const std::string& target, std::string_view end, mode_t mode) : folder_(folder) {
    const std::string carried = CarriedName(target);
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts && !fd_; ++attempt) {
      name_ = CompanionName(carried, static_cast<unsigned>(random()), end);
      fd_.Reset(::openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!fd_) {
        if (errno == EEXIST) continue;
        break;
      }
      while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
      }
      // Another save took it for abandoned between the creation and the lock, and removed it.
      struct stat info {};
      if (::fstat(fd_.Get(), &info) == 0 && info.st_nlink == 0) fd_.Reset();
    }
    openError_ = fd_ ? 0 : (errno != 0 ? errno : EEXIST);
  }
  CompanionFile(const CompanionFile&) = delete;
  CompanionFile& operator=(const CompanionFile&) = delete;
  ~CompanionFile() {
    if (fd_ && !gone_) ::unlinkat(folder_, name_.c_str(), 0);  // before the lock goes with the close
  }

  // errno when the file could not be made, else 0.
  int OpenError() const { return openError_; }
  int Fd() const { return fd_.Get(); }
  const std::string& Name() const { return name_; }

  int Write(std::string_view content) const { return WriteAll(fd_.Get(), content); }

  // Flushes, and checks a close as well (some file systems report a failed write only
  // there); the file itself stays open, and locked, until its name is gone.
  int Finish() {
    if (::fsync(fd_.Get()) != 0) return errno;
    if (::close(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0)) != 0) return errno;
    return 0;
  }

  int RenameOver(const std::string& target) {
    if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return errno;
    gone_ = true;
    return 0;
  }

  // The file stays when this object goes.
  void Keep() { gone_ = true; }

 private:
  int folder_;
  std::string name_;
  UniqueFd fd_;
  int openError_ = 0;
  bool gone_ = false;
};

// `content` as the whole of the open file `fd`, flushed.
int Overwrite(int fd, std::string_view content) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = WriteAll(fd, content)) return error;
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

int ReadAll(int fd, std::string& content) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    content.append(buffer, static_cast<size_t>(got));
  }
}

// Makes a rename or removal durable. Its failure is not reported: the target holds the
// new content by then, and a caller told "failed" would wrongly believe the old one is
// still there.
void FlushFolder(int folder) { (void)::fsync(folder); }

// A new file renamed over the target (or made as it). An existing target's mode, owner and
// group are given to the new file; a secret is 0600 until it has replaced the target.
AtomicWriteResult ReplaceWithNewFile(const Target& target, const struct stat* old, std::string_view content,
                                     mode_t newFileMode, SavedContent kind) {
  const int folder = target.folder.Get();
  const bool secret = kind != SavedContent::Ordinary;
  CompanionFile temporary(folder, target.name, kTemporaryEnd, old != nullptr || secret ? 0600 : newFileMode);
  if (const int openError = temporary.OpenError()) return Fail(Failure::Open, openError);
  if (old != nullptr) {
    // Owner and group before the mode: a change of owner clears set-id bits.
    struct stat made {};
    if (::fstat(temporary.Fd(), &made) != 0) return Fail(Failure::Open, errno);
    const uid_t owner = ::geteuid() == 0 ? old->st_uid : static_cast<uid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) && owner != made.st_uid) || old->st_gid != made.st_gid)
      if (::fchown(temporary.Fd(), owner, old->st_gid) != 0) return Fail(Failure::Open, errno);
    // Where a file system has no permission bits this fails harmlessly: the mount decides.
    if (kind == SavedContent::Ordinary) (void)::fchmod(temporary.Fd(), old->st_mode & 07777);
  }
  int error = 0;
  if ((error = temporary.Write(content)) != 0 || (error = temporary.Finish()) != 0 ||
      (error = temporary.RenameOver(target.name)) != 0)
    return Fail(Failure::Write, error);
  // A secret's file gets the target's own bits back only now that it is in place.
  if (old != nullptr && kind == SavedContent::Secret) (void)::fchmod(temporary.Fd(), old->st_mode & 07777);
  return {};
}

// The target rewritten in place, so that it keeps its owner and group. Its old content is
// first copied into a flushed backup file beside it; after a failed write the old content
// is put back, and where even that fails the backup stays and the result names it. A
// private key makes the file its owner's alone first (only the owner's own file is
// rewritten for one).
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 SavedContent kind) {
  const int folder = target.folder.Get();
  UniqueFd reader(::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!reader) return Fail(Failure::Open, errno);
  struct stat info {};
  if (::fstat(reader.Get(), &info) != 0) return Fail(Failure::Open, errno);
  if (info.st_dev != old.st_dev || info.st_ino != old.st_ino) return Fail(Failure::Open, EAGAIN);
  std::string previous;
  if (const int error = ReadAll(reader.Get(), previous)) return Fail(Failure::Open, error);

  CompanionFile backup(folder, target.name, kBackupEnd, 0600);
  if (const int openError = backup.OpenError()) return Fail(Failure::Open, openError);
  int error = 0;
  if ((error = backup.Write(previous)) != 0 || (error = backup.Finish()) != 0) return Fail(Failure::Write, error);
  FlushFolder(folder);  // the backup's name survives a crash in what follows

  if (kind == SavedContent::PrivateKey && ::fchmod(targetFd, 0600) != 0) return Fail(Failure::Open, errno);
  if ((error = Overwrite(targetFd, content)) == 0) return {};
  AtomicWriteResult failed = Fail(Failure::Write, error);
  if (Overwrite(targetFd, previous) == 0) {
    (void)::fchmod(targetFd, old.st_mode & 07777);
  } else {
    backup.Keep();
    failed.backup = FolderOf(target.path) / backup.Name();
  }
  return failed;
}

// The file `path.filename()` in `start` replaced; `path` names it in messages.
AtomicWriteResult SaveAt(int start, const std::filesystem::path& path, std::string_view content, mode_t newFileMode,
                         SavedContent kind) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  Target target;
  if (AtomicWriteResult resolved = Resolve(start, path.filename().string(), path, target); !resolved)
    return resolved;
  const int folder = target.folder.Get();

  // An existing target must be a regular file this process may write. Nothing here waits:
  // a FIFO or device is refused by its type before it is opened.
  struct stat old {};
  UniqueFd oldFd;
  const bool exists = ::fstatat(folder, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return Fail(Failure::Open, errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Fail(Failure::Open, EISDIR);
    if (!S_ISREG(old.st_mode)) return Fail(Failure::Open, EINVAL, kNotRegular);
    oldFd.Reset(::openat(folder, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!oldFd) return Fail(Failure::Open, errno);
    if (::fstat(oldFd.Get(), &old) != 0) return Fail(Failure::Open, errno);
    if (!S_ISREG(old.st_mode)) return Fail(Failure::Open, EINVAL, kNotRegular);
  }

  SaveWay way = SaveWay::Replace;
  if (exists) {
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) return Fail(Failure::Open, errno);
    way = ChooseSaveWay({old.st_uid, old.st_gid, old.st_mode & 07777}, {folderInfo.st_uid, folderInfo.st_mode},
                        CurrentWriter(), kind);
  }
  if (way == SaveWay::RefuseSharedFolder) return Fail(Failure::Open, EPERM, kSharedFolder);
  if (way == SaveWay::RefuseSecret) return Fail(Failure::Open, EPERM, kSecretForOthers);

  RemoveAbandonedCompanions(folder, target.name, kTemporaryEnd);
  const AtomicWriteResult result =
      way == SaveWay::InPlace ? RewriteInPlace(target, oldFd.Get(), old, content, kind)
                              : ReplaceWithNewFile(target, exists ? &old : nullptr, content, newFileMode, kind);
  if (result) {
    // The new content is whole on disk: a backup that an interrupted rewrite left is spent.
    RemoveAbandonedCompanions(folder, target.name, kBackupEnd);
    FlushFolder(folder);
  }
  return result;
}

AtomicWriteResult Save(const std::filesystem::path& path, std::string_view content, mode_t newFileMode,
                       SavedContent kind) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  const UniqueFd folder = OpenFolder(AT_FDCWD, FolderOf(path));
  if (!folder) return Fail(Failure::Open, errno);
  return SaveAt(folder.Get(), path, content, newFileMode, kind);
}

SavedContent SecretKind(SecretFileMode mode) {
  return mode == SecretFileMode::OwnerOnly ? SavedContent::PrivateKey : SavedContent::Secret;
}

}  // namespace

std::string AtomicWriteResult::Message(const std::filesystem::path& path) const {
  if (failure == Failure::None) return {};
  std::string text = failure == Failure::Open ? "cannot open " : "cannot write ";
  text.append(path.string()).append(failure == Failure::Open ? " for writing: " : ": ");
  text.append(reason != nullptr ? reason : std::strerror(error));
  if (!backup.empty()) text.append("; its old content is kept in ").append(backup.string());
  return text;
}

bool MayFollowLink(uid_t linkOwner, const FolderFacts& folder, uid_t user) {
  return !SharedStickyFolder(folder) || linkOwner == user || linkOwner == folder.owner;
}

SaveWay ChooseSaveWay(const FileFacts& file, const FolderFacts& folder, const WriterFacts& writer,
                      SavedContent content) {
  if (file.owner != writer.uid) {
    if (SharedStickyFolder(folder) && file.owner != folder.owner) return SaveWay::RefuseSharedFolder;
    if (content == SavedContent::PrivateKey) return SaveWay::RefuseSecret;
    if (content == SavedContent::Secret && (file.mode & S_IROTH) != 0) return SaveWay::RefuseSecret;
    return writer.uid == 0 ? SaveWay::Replace : SaveWay::InPlace;  // only root may give a file away
  }
  const bool member = std::find(writer.groups.begin(), writer.groups.end(), file.group) != writer.groups.end();
  return writer.uid == 0 || member ? SaveWay::Replace : SaveWay::InPlace;
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode) {
  return Save(path, content, newFileMode, SavedContent::Ordinary);
}

AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode) {
  return Save(path, content, 0600, SecretKind(mode));
}

AtomicWriteResult WriteSecretFileAtomicallyAt(int folder, const std::filesystem::path& file, std::string_view content,
                                              SecretFileMode mode) {
  return SaveAt(folder, file, content, 0600, SecretKind(mode));
}

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return 0;
  return RemoveAbandoned(fd.Get(), IsTemporaryFileName);
}

}  // namespace kv::platform
