// Where a save writes (the path walked folder by folder, links followed only where safe),
// the private companion files beside the target, and checked writes and copies.
#include "save_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <vector>

#include "platform/file_size_signal.h"

namespace kv::platform::save {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on links in a path
constexpr int kNameAttempts = 64;
constexpr size_t kSuffixSize = 1 + 8 + 4;  // ".xxxxxxxx.tmp", ".xxxxxxxx.bak"...

// The part of a target's name that its companion files carry: the whole name where
// ".<name>.xxxxxxxx.tmp" fits NAME_MAX, else its start (never cut inside a UTF-8 character).
std::string CarriedName(const std::string& name) {
  constexpr size_t kRoom = NAME_MAX - 1 - kSuffixSize;
  if (name.size() <= kRoom) return name;
  size_t end = kRoom;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}


// ".<name>.xxxxxxxx<end>" with fresh random digits.
std::string RandomName(const std::string& target, std::string_view end) {
  return CompanionName(target, RandomDigits(), end);
}

UniqueFd OpenPlace(int base, const char* name) {
  return UniqueFd(::openat(base, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A folder reached by the walk, opened for reading where it may be read (so that it can
// be listed and flushed), else as a place names are looked up in.
UniqueFd Readable(UniqueFd place) {
  if (!place) return place;  // with the errno of the failed open (a folder that cannot be searched)
  UniqueFd readable(::openat(place.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return readable ? std::move(readable) : std::move(place);
}

// The text of the link `name` in `folder` (`shown` in messages), when MayFollowLink lets
// this user follow it there.
AtomicWriteResult ReadTrustedLink(int folder, const std::string& name, const struct stat& link,
                                  const std::filesystem::path& shown, std::string& text) {
  FolderFacts facts;
  if (!FolderFactsOf(folder, facts)) return Fail(Failure::Open, errno);
  if (!MayFollowLink(link.st_uid, facts, ::geteuid())) {
    return Fail(Failure::Open, EACCES,
                shown.string() + " is a link of another user in a folder that others may write in");
  }
  std::vector<char> buffer(static_cast<size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
  const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (length < 0) return Fail(Failure::Open, errno);
  if (static_cast<size_t>(length) >= buffer.size()) return Fail(Failure::Open, ENAMETOOLONG);
  text.assign(buffer.data(), static_cast<size_t>(length));
  return {};
}

// Opens the folder `dir` from `base` one name at a time, each relative to the folder
// before, following links by MayFollowLink's rule; `hops` counts the links followed.
AtomicWriteResult WalkToFolder(int base, const std::filesystem::path& dir, UniqueFd& out, int& hops) {
  UniqueFd current = dir.is_absolute() ? UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)) : OpenPlace(base, ".");
  if (!current) return Fail(Failure::Open, errno);
  std::filesystem::path here = dir.is_absolute() ? std::filesystem::path("/") : std::filesystem::path();
  std::deque<std::string> rest;
  for (const auto& part : dir.relative_path()) rest.push_back(part.string());
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name.empty() || name == ".") continue;
    struct stat info {};
    if (name != ".." && ::fstatat(current.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      return Fail(Failure::Open, errno);
    if (name != ".." && S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) return Fail(Failure::Open, ELOOP);
      std::string text;
      if (AtomicWriteResult read = ReadTrustedLink(current.Get(), name, info, here / name, text); !read) return read;
      const std::filesystem::path next(text);
      if (next.is_absolute()) {
        current.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current) return Fail(Failure::Open, errno);
        here = "/";
      }
      const std::filesystem::path below = next.relative_path();
      rest.insert(rest.begin(), below.begin(), below.end());
      continue;
    }
    if (name != ".." && !S_ISDIR(info.st_mode)) return Fail(Failure::Open, ENOTDIR);
    // Opened without following: a name swapped for a link since it was looked at fails.
    UniqueFd next = OpenPlace(current.Get(), name.c_str());
    if (!next) return Fail(Failure::Open, errno);
    current = std::move(next);
    here = name == ".." ? here.parent_path() : here / name;
  }
  out = Readable(std::move(current));
  return {};
}

}  // namespace

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

AtomicWriteResult OpenFolder(int base, const std::filesystem::path& dir, UniqueFd& folder) {
  int hops = 0;
  return WalkToFolder(base, dir, folder, hops);
}

AtomicWriteResult Fail(Failure failure, int error, std::string reason) {
  AtomicWriteResult result;
  result.failure = failure;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

AtomicWriteResult Resolve(int start, const std::string& name, const std::filesystem::path& shown, Target& target) {
  UniqueFd folder = Readable(OpenPlace(start, "."));
  if (!folder) return Fail(Failure::Open, errno);
  std::string leaf = name;
  std::filesystem::path shownNow = shown;
  int hops = 0;
  for (;;) {
    if (leaf.empty() || leaf == "." || leaf == "..") return Fail(Failure::Open, EISDIR);
    struct stat link {};
    if (::fstatat(folder.Get(), leaf.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
        IsDescriptorFolder(folder.Get())) {
      target = {std::move(folder), std::move(leaf), shownNow};
      return {};
    }
    if (++hops > kMaxLinkHops) return Fail(Failure::Open, ELOOP);
    std::string text;
    if (AtomicWriteResult read = ReadTrustedLink(folder.Get(), leaf, link, shownNow, text); !read) return read;
    const std::filesystem::path next(text);
    shownNow = next.is_absolute() ? next : FolderOf(shownNow) / next;
    UniqueFd nextFolder;
    if (AtomicWriteResult opened = WalkToFolder(folder.Get(), FolderOf(next), nextFolder, hops); !opened)
      return opened;
    folder = std::move(nextFolder);
    leaf = next.filename().string();
  }
}

bool IsDescriptorFolder(int folder) {
  struct statfs system {};
  if (::fstatfs(folder, &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return false;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", folder);
  char text[PATH_MAX];
  const ssize_t length = ::readlink(self, text, sizeof text - 1);
  if (length <= 0) return false;
  std::vector<std::string> parts;
  for (const auto& part : std::filesystem::path(std::string(text, static_cast<size_t>(length))))
    parts.push_back(part.string());
  const auto number = [](const std::string& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return (parts.size() == 4 && parts[1] == "proc" && number(parts[2]) && parts[3] == "fd") ||
         (parts.size() == 6 && parts[1] == "proc" && number(parts[2]) && parts[3] == "task" && number(parts[4]) &&
          parts[5] == "fd");
}

AtomicWriteResult ResolvePath(int base, const std::filesystem::path& path, Target& target) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  UniqueFd folder;
  if (AtomicWriteResult opened = OpenFolder(base, FolderOf(path), folder); !opened) return opened;
  return Resolve(folder.Get(), path.filename().string(), path, target);
}

std::string RandomDigits() {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(std::random_device()()));
  return digits;
}

std::string CompanionName(const std::string& target, std::string_view digits, std::string_view end) {
  std::string name = ".";
  name.append(CarriedName(target)).append(".").append(digits).append(end);
  return name;
}

std::string_view CompanionEnd(std::string_view entry, const std::string& target) {
  if (entry.size() < 2 + kSuffixSize || entry[0] != '.') return {};
  const std::string_view suffix = entry.substr(entry.size() - kSuffixSize);
  if (suffix[0] != '.' || !std::all_of(suffix.begin() + 1, suffix.begin() + 9, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      }))
    return {};
  if (!target.empty() && entry.substr(1, entry.size() - 1 - kSuffixSize) != CarriedName(target)) return {};
  const std::string_view end = suffix.substr(9);
  for (const std::string_view known : {kTemporaryEnd, kClaimEnd, kJournalEnd, kSetAsideEnd})
    if (end == known) return known;
  return {};
}

int ListFolder(int folder, const std::function<void(const char* name)>& each) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    each(entry->d_name);
  }
  ::closedir(listing);
  return error;
}

bool RemoveIfAbandoned(int folder, const char* name) {
  struct stat seen {};
  if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
    return false;
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat held {};
  if (!fd || ::fstat(fd.Get(), &held) != 0 || held.st_dev != seen.st_dev || held.st_ino != seen.st_ino) return false;
  // Where locks are not supported nothing tells a live writer: the file stays.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat named {};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino)
    return false;
  return ::unlinkat(folder, name, 0) == 0;
}

int RemoveAbandonedTemporaryFiles(int folder) {
  int removed = 0;
  (void)ListFolder(folder, [&](const char* name) {
    if (CompanionEnd(name, std::string()) == kTemporaryEnd && RemoveIfAbandoned(folder, name)) ++removed;
  });
  return removed;
}

CompanionFile::CompanionFile(int folder, const std::string& target) : folder_(folder), target_(target) {
  IgnoreFileSizeSignal();  // before anything of a save is written
  // Nobody else can reach a file without a name: its lock is taken before it has one. It
  // gets its name through /proc, so only where that is there.
  if (::access("/proc/self/fd", X_OK) == 0) fd_.Reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd_) {
    (void)::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    return;
  }
  if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT) {
    openError_ = errno;  // no file can be made here at all
    return;
  }
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && !fd_; ++attempt) {
    name_ = RandomName(target, kTemporaryEnd);
    fd_.Reset(::openat(folder, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd_) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    // Locked first by another (a save clearing abandoned files, which removes it, or a
    // program of this user's that races it), or already removed by one: the name is
    // given up, never waited for.
    struct stat info {};
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::unlinkat(folder, name_.c_str(), 0);
      fd_.Reset();
    } else if (::fstat(fd_.Get(), &info) == 0 && info.st_nlink == 0) {
      fd_.Reset();
    }
  }
  if (!fd_) name_.clear();
  openError_ = fd_ ? 0 : error;
}

CompanionFile::~CompanionFile() {
  // Before the lock goes with the close.
  if (fd_ && !gone_ && !name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
}

int CompanionFile::Finish() const {
  if (::fsync(fd_.Get()) != 0) return errno;
  if (::close(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0)) != 0) return errno;
  return 0;
}

int CompanionFile::LinkAs(const std::string& to) const {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.Get());
  if (::linkat(AT_FDCWD, self, folder_, to.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  return 0;
}

int CompanionFile::RenameTo(const std::string& to, bool replace) {
  if (name_.empty()) {
    // A file without a name gets one now: the name asked for where it must be free (the
    // link fails where it is taken), else a name of its own that is then renamed over it.
    if (!replace) {
      if (const int error = LinkAs(to)) return error;
      name_ = to;
      return 0;
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
      const std::string name = RandomName(target_, kTemporaryEnd);
      if ((error = LinkAs(name)) == 0) name_ = name;
    }
    if (error != 0) return error;
  }
  if (replace) {
    if (::renameat(folder_, name_.c_str(), folder_, to.c_str()) != 0) return errno;
    gone_ = true;
  } else if (::renameat2(folder_, name_.c_str(), folder_, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that kind of rename (a FUSE mount): the name is looked at
    // first. Only a name nobody could know in advance is asked for so, and no second name
    // is ever made, which such a mount may go on counting for a while.
    struct stat taken {};
    if (::fstatat(folder_, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (::renameat(folder_, name_.c_str(), folder_, to.c_str()) != 0) return errno;
  }
  name_ = to;
  return 0;
}

int CompanionFile::PublishAs(std::string_view digits, std::string_view end) {
  return RenameTo(CompanionName(target_, digits, end), false);
}

bool CompanionFile::Remove() {
  const bool removed = !fd_ || gone_ || name_.empty() || ::unlinkat(folder_, name_.c_str(), 0) == 0;
  gone_ = true;
  return removed;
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

int CopyRange(int from, off_t fromStart, off_t length, int to, off_t toStart) {
  if (::lseek(to, toStart, SEEK_SET) != toStart) return errno;
  std::vector<char> buffer(1 << 16);
  off_t copied = 0;
  while (copied < length) {
    const size_t want = static_cast<size_t>(std::min<off_t>(length - copied, static_cast<off_t>(buffer.size())));
    const ssize_t got = ::pread(from, buffer.data(), want, fromStart + copied);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (const int error = WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(got)))) return error;
    copied += got;
  }
  if (::ftruncate(to, toStart + copied) != 0) return errno;
  if (::fsync(to) != 0) return errno;
  return 0;
}

int Overwrite(int fd, std::string_view content) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = WriteAll(fd, content)) return error;
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

int CopyExtendedAttributes(int from, int to, bool withAcl, std::string& name) {
  constexpr std::string_view kAcl = "system.posix_acl_access";
  // Names the copy leaves alone: the marks of the file's writers, which belong to the file
  // replaced, and the labels the system gives a new file itself.
  const auto kept = [&](std::string_view attribute) {
    return attribute.starts_with("user.kv520.") || attribute.starts_with("security.") ||
           (!withAcl && attribute == kAcl);
  };
  const auto names = [](int fd, std::vector<std::string>& out) {
    std::vector<char> list(1024);
    ssize_t length = 0;
    while ((length = ::flistxattr(fd, list.data(), list.size())) < 0 && errno == ERANGE) list.resize(list.size() * 4);
    if (length < 0) return errno == ENOTSUP ? 0 : errno;  // a file system without them
    for (size_t at = 0; at < static_cast<size_t>(length); at += std::strlen(list.data() + at) + 1)
      out.emplace_back(list.data() + at);
    return 0;
  };
  std::vector<std::string> wanted, present;
  if (int error = names(from, wanted); error != 0 || (error = names(to, present)) != 0) return error;
  for (const std::string& attribute : present) {
    if (kept(attribute) || std::find(wanted.begin(), wanted.end(), attribute) != wanted.end()) continue;
    name = attribute;
    if (::fremovexattr(to, attribute.c_str()) != 0) return errno;
  }
  std::vector<char> value(256);
  for (const std::string& attribute : wanted) {
    if (kept(attribute)) continue;
    name = attribute;
    ssize_t length = 0;
    while ((length = ::fgetxattr(from, attribute.c_str(), value.data(), value.size())) < 0 && errno == ERANGE)
      value.resize(value.size() * 4);
    if (length < 0 || ::fsetxattr(to, attribute.c_str(), value.data(), static_cast<size_t>(length), 0) != 0)
      return errno;
  }
  name.clear();
  return 0;
}

void FlushFolder(int folder) { (void)::fsync(folder); }

mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  // Without /proc: read by setting it back at once (other threads could see the 0 meanwhile).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool FolderFactsOf(int folder, FolderFacts& facts) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return false;
  facts = {info.st_uid, info.st_mode};
  return true;
}


}  // namespace kv::platform::save
