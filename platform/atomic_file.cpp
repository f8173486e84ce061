// Saving a file whole: the choice of the way (a new file renamed over the target, a rewrite
// in place under a journal, a direct write of an output), the new file's final owner,
// group and mode, and the rules those choices follow.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "file_journal.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "platform/user_accounts.h"
#include "save_target.h"

namespace kv::platform {
namespace {

using save::Fail;
using save::Target;
using Failure = AtomicWriteResult::Failure;

const char* const kNotRegular = "not a regular file";
const char* const kSharedFolder = "it belongs to another user and lies in a shared folder";
const char* const kSecretForOthers = "it belongs to another user, and the secret it would hold is kept from others";

// The refusal of a save back into a file that is no longer the one read (`now`).
std::string NotTheFileRead(const struct stat& now) {
  return "it is no longer the file that was read: another file, of " + UserText(now.st_uid) +
         ", has been put at its name since, so nothing was written";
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

// The bits the saved file ends with.
mode_t FinalMode(const struct stat* old, const SaveOptions& options) {
  const mode_t umask = save::CurrentUmask();
  if (options.content == SavedContent::PrivateKey) return 0600 & ~umask;
  if (old != nullptr && !options.newModeForExisting) return old->st_mode & 07777;
  const mode_t asked = options.content == SavedContent::Secret ? options.newFileMode & 0600 : options.newFileMode;
  return asked & 07777 & ~umask;
}

// The new content in the private temporary file, which then gets the final owner, group
// and mode, is flushed, and is renamed over the target (or made as it): the rename is the
// one step that commits.
AtomicWriteResult ReplaceWithNewFile(const Target& target, int oldFd, const struct stat* old, std::string_view content,
                                     const SaveOptions& options, save::CompanionFile& temporary) {
  const int fd = temporary.Fd();
  if (const int error = save::WriteAll(fd, content)) return Fail(Failure::Write, error);
  const mode_t mode = FinalMode(old, options);
  if (old != nullptr) {
    // Owner and group before the mode: a change of owner clears set-id bits.
    struct stat made {};
    if (::fstat(fd, &made) != 0) return Fail(Failure::Open, errno);
    const uid_t owner = ::geteuid() == 0 ? old->st_uid : static_cast<uid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) && owner != made.st_uid) || old->st_gid != made.st_gid)
      if (::fchown(fd, owner, old->st_gid) != 0) return Fail(Failure::Open, errno);
    // Its extended attributes, and its ACL where it keeps its bits: whom it lets in stays.
    // A private key is its owner's alone: no entry of the old ACL comes along, not even
    // one its mask keeps asleep until the next chmod.
    const bool withAcl = mode == (old->st_mode & 07777) && options.content != SavedContent::PrivateKey;
    std::string name;
    if (const int error = save::CopyExtendedAttributes(oldFd, fd, withAcl, name)) {
      return Fail(Failure::Write, error,
                  "its extended attribute " + name + " cannot be kept (" + std::strerror(error) +
                      "), so nothing was written");
    }
  }
  // Where a file system has no permission bits this fails harmlessly: the mount decides.
  (void)::fchmod(fd, mode);
  if (const int error = temporary.Finish()) return Fail(Failure::Write, error);
  // Content read from a file goes to a free name only while it is free: a file made there
  // since holds what this content does not.
  if (old == nullptr && options.readFrom) {
    if (const int error = temporary.RenameTo(target.name, false)) {
      struct stat now {};
      return error == EEXIST && ::fstatat(target.folder.Get(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
                 ? Fail(Failure::Open, ESTALE, NotTheFileRead(now))
                 : Fail(Failure::Write, error);
    }
    temporary.Keep();
    return {};
  }
  if (const int error = temporary.RenameTo(target.name, true)) return Fail(Failure::Write, error);
  return {};
}

// `content` written straight into the open file, as fopen's "wb" does: a regular file is
// truncated first and flushed after; a device or pipe just takes the bytes. The close is
// checked.
AtomicWriteResult WriteDirectly(int fd, std::string_view content) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(Failure::Open, errno);
  const bool regular = S_ISREG(info.st_mode);
  if (regular && ::ftruncate(fd, 0) != 0) return Fail(Failure::Open, errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(Failure::Open, errno);
  int error = save::WriteAll(fd, content);
  if (error == 0 && regular && ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::close(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) != 0) error = errno;
  return error == 0 ? AtomicWriteResult() : Fail(Failure::Write, error);
}

// No file can be made in the folder for this user (where it may still write a file in it).
bool MayMakeNoFiles(int error) { return error == EACCES || error == EPERM; }

// The file `path.filename()` in `start` saved under a claim; `path` names it in messages.
AtomicWriteResult SaveAt(int start, const std::filesystem::path& path, std::string_view content,
                         const SaveOptions& options) {
  save::Plan plan;
  save::Claim claim;
  if (AtomicWriteResult taken = save::PlanAndClaim(start, path, options, false, plan, claim); !taken) {
    // As a program writes what its user names: in place, where no file can be made beside it.
    if (options.directWhereNoTemporary && plan.file && MayMakeNoFiles(taken.error))
      return WriteDirectly(plan.file.Get(), content);
    return taken;
  }
  return save::CarryOut(plan, content, options);
}

// What a reader saw of a file: its place, size and, in nanoseconds, its change times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& info) {
  constexpr int64_t kBillion = 1'000'000'000;
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec * kBillion + info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec * kBillion + info.st_ctim.tv_nsec};
}

// Whether the file changed within the clock's current tick: a change later in the same
// tick may leave its times as they are, so only a read begun after the tick can tell one by
// its times. The time waited for the tick to pass, in `tick`.
bool ChangedThisTick(const struct stat& info, std::chrono::nanoseconds& tick) {
  struct timespec now {}, resolution {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || ::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0)
    return false;
  tick = std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
  return info.st_ctim.tv_sec > now.tv_sec || (info.st_ctim.tv_sec == now.tv_sec && info.st_ctim.tv_nsec >= now.tv_nsec);
}

SaveOptions SecretOptions(SecretFileMode mode) {
  SaveOptions options;
  options.content = mode == SecretFileMode::OwnerOnly ? SavedContent::PrivateKey : SavedContent::Secret;
  options.newFileMode = 0600;
  return options;
}

}  // namespace

AtomicWriteResult save::PlanSave(int start, const std::filesystem::path& path, const SaveOptions& options,
                                 bool willRead, Plan& plan) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  if (AtomicWriteResult resolved = Resolve(start, path.filename().string(), path, plan.target); !resolved)
    return resolved;
  const int folder = plan.target.folder.Get();
  const char* name = plan.target.name.c_str();
  // An existing target must be a regular file this process may write. Nothing here waits:
  // a FIFO or device is refused by its type before it is opened.
  struct stat& old = plan.old;
  plan.way = SaveWay::Replace;
  if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? AtomicWriteResult() : Fail(Failure::Open, errno);
  if (S_ISDIR(old.st_mode)) return Fail(Failure::Open, EISDIR);
  if (!S_ISREG(old.st_mode)) return Fail(Failure::Open, EINVAL, kNotRegular);
  plan.file.Reset(::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!plan.file) return Fail(Failure::Open, errno);
  if (::fstat(plan.file.Get(), &old) != 0) return Fail(Failure::Open, errno);
  if (!S_ISREG(old.st_mode)) return Fail(Failure::Open, EINVAL, kNotRegular);
  // Content read from a file goes back into that file only, checked on the file opened.
  if (options.readFrom) {
    const std::optional<FileIdentity> opened = IdentityOf(plan.file.Get());
    if (!opened) return Fail(Failure::Open, errno);
    if (!SameFile(*opened, *options.readFrom)) return Fail(Failure::Open, ESTALE, NotTheFileRead(old));
  }
  FolderFacts facts;
  if (!FolderFactsOf(folder, facts)) return Fail(Failure::Open, errno);
  plan.way = ChooseSaveWay({old.st_uid, old.st_gid, old.st_mode & 07777}, facts, CurrentWriter(), options.content,
                           willRead || options.readFrom.has_value());
  if (plan.way == SaveWay::RefuseSharedFolder) return Fail(Failure::Open, EPERM, kSharedFolder);
  // A secret for another's file that others may read: its owner can let it be saved.
  if (plan.way == SaveWay::RefuseSecret && options.content == SavedContent::Secret && (old.st_mode & S_IROTH) != 0 &&
      (willRead || options.readFrom)) {
    return Fail(Failure::Open, EPERM,
                "it belongs to " + UserText(old.st_uid) + " and others may read it, and the secret it would hold is "
                "kept from others: its owner can let it be saved by taking their read permission away (chmod o-r " +
                    plan.target.path.string() + ")");
  }
  if (plan.way == SaveWay::RefuseSecret) return Fail(Failure::Open, EPERM, kSecretForOthers);
  if (plan.way == SaveWay::InPlace && options.largestOldContent != 0 &&
      static_cast<uint64_t>(old.st_size) > options.largestOldContent) {
    return Fail(Failure::Open, EFBIG,
                "it is " + std::to_string(old.st_size) + " bytes long, more than the " +
                    std::to_string(options.largestOldContent) + " bytes such a file holds; it is left as it is");
  }
  return {};
}

AtomicWriteResult save::CarryOut(Plan& plan, std::string_view content, const SaveOptions& options) {
  const int folder = plan.target.folder.Get();
  CompanionFile companion(folder, plan.target.name);
  if (const int error = companion.OpenError()) return Fail(Failure::Open, error);
  if (plan.file && ::fstat(plan.file.Get(), &plan.old) != 0) return Fail(Failure::Open, errno);
  const bool inPlace = plan.way == SaveWay::InPlace;
  AtomicWriteResult result =
      inPlace ? RewriteInPlace(plan.target, plan.file.Get(), plan.old, content, options, companion)
              : ReplaceWithNewFile(plan.target, plan.file.Get(), plan.file ? &plan.old : nullptr, content, options,
                                   companion);
  if (result) {
    FlushFolder(folder);
    result.saved = IdentityOf(inPlace ? plan.file.Get() : companion.Fd());
  }
  return result;
}

std::string AtomicWriteResult::Message(const std::filesystem::path& path) const {
  std::string text;
  switch (failure) {
    case Failure::None: return {};
    case Failure::Open: text = "cannot open " + path.string() + " for writing: "; break;
    case Failure::Write: text = "cannot write " + path.string() + ": "; break;
    case Failure::Interrupted: text = "cannot use " + path.string() + ": "; break;
  }
  text.append(!reason.empty() ? reason : std::string(std::strerror(error)));
  if (!backup.empty()) {
    text.append("; putting its old content back failed too (")
        .append(restoreError)
        .append("), so it is kept in ")
        .append(backup.string())
        .append(": programs that read ")
        .append(path.string())
        .append(" read it from there, and the next save of it puts it back");
  }
  return text;
}

AtomicWriteResult SaveFile(const std::filesystem::path& path, std::string_view content, const SaveOptions& options) {
  if (path.empty()) return Fail(Failure::Open, ENOENT);
  UniqueFd folder;
  if (AtomicWriteResult opened = save::OpenFolder(AT_FDCWD, save::FolderOf(path), folder); !opened) return opened;
  return SaveAt(folder.Get(), path, content, options);
}

AtomicWriteResult SaveFileAt(int folder, const std::filesystem::path& file, std::string_view content,
                             const SaveOptions& options) {
  return SaveAt(folder, file, content, options);
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode) {
  SaveOptions options;
  options.newFileMode = newFileMode;
  return SaveFile(path, content, options);
}

AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode) {
  return SaveFile(path, content, SecretOptions(mode));
}

AtomicWriteResult WriteSecretFileAtomicallyAt(int folder, const std::filesystem::path& file, std::string_view content,
                                              SecretFileMode mode) {
  return SaveAt(folder, file, content, SecretOptions(mode));
}

AtomicWriteResult WriteOutputFile(const std::filesystem::path& path, std::string_view content, mode_t newFileMode) {
  // The path is walked by the save's link rule first, whatever it leads to: a link that
  // another user put in a shared folder sends no output to a pipe or device either.
  Target target;
  if (AtomicWriteResult resolved = save::ResolvePath(AT_FDCWD, path, target); !resolved) return resolved;
  const int folder = target.folder.Get();
  struct stat info {};
  const bool exists = ::fstatat(folder, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  const bool descriptor = exists && S_ISLNK(info.st_mode) && save::IsDescriptorFolder(folder);
  // Another user's FIFO or device in a folder that others may write in may be there to
  // receive what this user writes, as another user's link there may.
  const auto planted = [&] {
    FolderFacts facts;
    if (S_ISREG(info.st_mode) || info.st_uid == ::geteuid() || info.st_uid == 0 || !save::FolderFactsOf(folder, facts) ||
        !OthersMayWriteIn(facts, ::geteuid()))
      return AtomicWriteResult();
    const char* kind = S_ISFIFO(info.st_mode) ? "a FIFO" : S_ISSOCK(info.st_mode) ? "a socket" : "a device";
    return Fail(Failure::Open, EACCES,
                target.path.string() + " is " + kind + " of another user in a folder that others may write in");
  };
  if (descriptor || (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))) {
    if (AtomicWriteResult refused = planted(); !refused) return refused;
    // A device, pipe or terminal, or one of the program's own descriptors (/dev/stdout),
    // takes the bytes as they come. Opened without waiting (a FIFO nobody reads gives
    // ENXIO); a regular file found there after all under another name is saved below.
    UniqueFd fd(::openat(folder, target.name.c_str(),
                         O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (descriptor ? 0 : O_NOFOLLOW)));
    if (!fd) return Fail(Failure::Open, errno);
    if (::fstat(fd.Get(), &info) != 0) return Fail(Failure::Open, errno);
    if (AtomicWriteResult refused = planted(); !refused) return refused;
    if (descriptor || !S_ISREG(info.st_mode)) return WriteDirectly(fd.Get(), content);
  }
  SaveOptions options;
  options.newFileMode = newFileMode;
  options.directWhereNoTemporary = true;
  return SaveAt(folder, target.path, content, options);
}

AtomicWriteResult ReadSettled(int folder, const std::filesystem::path& file,
                              const std::function<void(const SettledContent&)>& read) {
  const std::string name = folder == AT_FDCWD ? file.string() : file.filename().string();
  const auto deadline = std::chrono::steady_clock::now() + LockWaitLimit();
  int waits = 0;
  for (;;) {
    const RegularFile opened = OpenRegularFile(folder, name.c_str());
    if (!opened) return Fail(Failure::Open, opened.error, opened.reason);
    std::chrono::nanoseconds tick{};
    // A few ticks at most: a network file system's clock may run ahead of this one.
    if (ChangedThisTick(opened.info, tick) && waits++ < 3) {
      std::this_thread::sleep_for(tick);
      continue;
    }
    // Where the file lies, as a save walks to it, for the journal beside it.
    Target target;
    const AtomicWriteResult located = folder == AT_FDCWD ? save::ResolvePath(AT_FDCWD, file, target)
                                                         : save::Resolve(folder, name, file, target);
    struct stat there {};
    const bool found = located &&
                       ::fstatat(target.folder.Get(), target.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       there.st_dev == opened.info.st_dev && there.st_ino == opened.info.st_ino;
    SettledContent content;
    UniqueFd journal;
    if (AtomicWriteResult settled =
            save::SettledContentOf(found ? &target : nullptr, opened.fd.Get(), opened.info, content, journal);
        !settled)
      return settled;
    read(content);
    struct stat after {};
    if (::fstat(opened.fd.Get(), &after) != 0) return Fail(Failure::Open, errno);
    if (StampOf(after) == StampOf(opened.info)) return {};
    if (std::chrono::steady_clock::now() >= deadline)
      return Fail(Failure::Interrupted, EBUSY, "it was rewritten again and again while it was read; try again later");
  }
}

int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return 0;
  return save::RemoveAbandonedTemporaryFiles(fd.Get());
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.device != b.device || a.inode != b.inode) return false;
  return a.bornSeconds < 0 || b.bornSeconds < 0 ||
         (a.bornSeconds == b.bornSeconds && a.bornNanoseconds == b.bornNanoseconds);
}

std::optional<FileIdentity> IdentityOf(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &info) != 0) {
    struct stat plain {};
    if (::fstat(fd, &plain) != 0) return std::nullopt;
    return FileIdentity{plain.st_dev, plain.st_ino};
  }
  FileIdentity identity{::makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
  if ((info.stx_mask & STATX_BTIME) != 0) {
    identity.bornSeconds = info.stx_btime.tv_sec;
    identity.bornNanoseconds = info.stx_btime.tv_nsec;
  }
  return identity;
}

bool OthersMayWriteIn(const FolderFacts& folder, uid_t user) {
  return (folder.mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.owner != user && folder.owner != 0);
}

bool MayFollowLink(uid_t linkOwner, const FolderFacts& folder, uid_t user) {
  return linkOwner == user || linkOwner == 0 || !OthersMayWriteIn(folder, user);
}

SaveWay ChooseSaveWay(const FileFacts& file, const FolderFacts& folder, const WriterFacts& writer,
                      SavedContent content, bool fileWasRead) {
  if (file.owner != writer.uid) {
    const bool sharedSticky = (folder.mode & S_ISVTX) != 0 && (folder.mode & (S_IWGRP | S_IWOTH)) != 0;
    if (sharedSticky && file.owner != folder.owner) return SaveWay::RefuseSharedFolder;
    if (content == SavedContent::PrivateKey) return SaveWay::RefuseSecret;
    // Another's file that the content was not read from may have been put there to
    // receive it.
    if (content == SavedContent::Secret && ((file.mode & S_IROTH) != 0 || !fileWasRead)) return SaveWay::RefuseSecret;
    return writer.uid == 0 ? SaveWay::Replace : SaveWay::InPlace;  // only root may give a file away
  }
  const bool member = std::find(writer.groups.begin(), writer.groups.end(), file.group) != writer.groups.end();
  return writer.uid == 0 || member ? SaveWay::Replace : SaveWay::InPlace;
}

}  // namespace kv::platform
