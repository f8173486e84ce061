// Rewriting a file in place under a journal, and rolling back a journal left by a writer
// that died: after either, the file holds its old content or its new one, never a mix.
#include "file_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_lock.h"

namespace kv::platform::save {
namespace {

std::filesystem::path Beside(const std::filesystem::path& file, const std::string& name) {
  return file.has_parent_path() ? file.parent_path() / name : std::filesystem::path(name);
}

// Whether a journal could have been made by a writer of the target: where others may put
// files into a sticky folder (and not replace the target), only a journal of this user's,
// root's or the target owner's is; elsewhere whoever may make files beside the target may
// replace the target itself.
bool MadeByAWriter(const struct stat& journal, const struct stat& target, int folder) {
  if (journal.st_uid == ::geteuid() || journal.st_uid == 0 || journal.st_uid == target.st_uid) return true;
  FolderFacts facts;
  return FolderFactsOf(folder, facts) && (facts.mode & S_ISVTX) == 0;
}

std::string BusyReason(const std::filesystem::path& journal) {
  return "another program is rewriting it in place (its journal is " + journal.string() +
         ") and did not finish within " + std::to_string(LockWaitLimit().count()) + " ms; try again later";
}

}  // namespace

std::string JournalName(const std::string& name, ino_t inode) {
  const auto number = static_cast<uint64_t>(inode);
  return CompanionName(name, static_cast<unsigned>((number ^ (number >> 32)) & 0xFFFFFFFFu), kJournalEnd);
}

AtomicWriteResult RollBackJournal(const Target& target, int targetFd, const struct stat& info) {
  const int folder = target.folder.Get();
  const std::string name = JournalName(target.name, info.st_ino);
  const std::filesystem::path shown = Beside(target.path, name);
  // A journal that its writer removes while this looks is looked at again, a few times.
  constexpr int kLooks = 8;
  for (int look = 0; look < kLooks; ++look) {
    UniqueFd journal(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!journal && errno == ENOENT) return {};
    if (!journal) {
      const int error = errno;
      return Fail(Failure::Open, error,
                  "a rewrite of it in place was interrupted, and its old content is kept in " + shown.string() +
                      ", which cannot be read (" + std::strerror(error) + ")");
    }
    struct stat held {};
    if (::fstat(journal.Get(), &held) != 0) return Fail(Failure::Open, errno);
    if (!S_ISREG(held.st_mode) || !MadeByAWriter(held, info, folder)) return {};
    if (const int error = LockWithin(journal.Get(), LockWaitLimit())) {
      if (error == EWOULDBLOCK) return Fail(Failure::Open, EBUSY, BusyReason(shown));
      // No locks on this file system: nothing tells a live writer from a dead one.
      if (error != ENOLCK && error != EOPNOTSUPP) return Fail(Failure::Open, error);
    }
    // Its writer finished (and removed it) while this waited: look again.
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
      continue;
    if (targetFd < 0) {
      return Fail(Failure::Open, EACCES,
                  "a rewrite of it in place was interrupted; its old content is kept in " + shown.string() +
                      ", and only a user who may write it can put that back");
    }
    if (const int error = CopyWhole(journal.Get(), targetFd)) {
      return Fail(Failure::Write, error,
                  "a rewrite of it in place was interrupted, and putting back its old content from " +
                      shown.string() + " failed: " + std::strerror(error));
    }
    ::unlinkat(folder, name.c_str(), 0);
    FlushFolder(folder);
    return {};
  }
  return Fail(Failure::Open, EBUSY, BusyReason(shown));
}

AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal) {
  const int folder = target.folder.Get();
  if (options.largestOldContent != 0 && static_cast<uint64_t>(old.st_size) > options.largestOldContent) {
    return Fail(Failure::Open, EFBIG,
                "it is " + std::to_string(old.st_size) + " bytes long, more than the " +
                    std::to_string(options.largestOldContent) + " bytes such a file holds; it is left as it is");
  }
  UniqueFd reader(::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!reader) return Fail(Failure::Open, errno);
  struct stat info {};
  if (::fstat(reader.Get(), &info) != 0) return Fail(Failure::Open, errno);
  if (info.st_dev != old.st_dev || info.st_ino != old.st_ino) return Fail(Failure::Open, EAGAIN);

  // The journal holds what the target holds, for whoever may read the target: its group
  // and bits, read added for those who may write it and so must be able to roll it back.
  // Where the writer cannot give it the target's group, the group has no access to it.
  int error = CopyWhole(reader.Get(), journal.Fd());
  if (error == 0) {
    struct stat made {};
    if (::fstat(journal.Fd(), &made) == 0 && made.st_gid != old.st_gid &&
        ::fchown(journal.Fd(), static_cast<uid_t>(-1), old.st_gid) != 0)
      error = ::fchmod(journal.Fd(), ReadableByWriters(old.st_mode) & ~mode_t{070}) == 0 ? 0 : errno;
    else
      error = ::fchmod(journal.Fd(), ReadableByWriters(old.st_mode)) == 0 ? 0 : errno;
    // A file system without permission bits: the mount decides.
    if (error == EPERM || error == EOPNOTSUPP) error = 0;
    if (error == 0) error = journal.Finish();
  }
  if (error != 0) return Fail(Failure::Write, error);
  const std::string name = JournalName(target.name, old.st_ino);
  if ((error = journal.RenameTo(name, false)) != 0) {
    if (error == EEXIST) return Fail(Failure::Open, EBUSY, BusyReason(Beside(target.path, name)));
    return Fail(Failure::Write, error);
  }
  FlushFolder(folder);  // the journal's name survives a crash in what follows

  const bool privateKey = options.content == SavedContent::PrivateKey;
  if (privateKey && ::fchmod(targetFd, 0600 & ~CurrentUmask()) != 0) return Fail(Failure::Open, errno);
  if ((error = Overwrite(targetFd, content)) == 0) {
    journal.Remove();
    return {};
  }
  AtomicWriteResult failed = Fail(Failure::Write, error);
  if (const int restore = CopyWhole(journal.Fd(), targetFd); restore == 0) {
    if (privateKey) (void)::fchmod(targetFd, old.st_mode & 07777);
    journal.Remove();
  } else {
    journal.Keep();
    failed.backup = Beside(target.path, name);
    failed.restoreError = std::strerror(restore);
  }
  return failed;
}

}  // namespace kv::platform::save
