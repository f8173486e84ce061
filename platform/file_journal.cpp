// Rewriting a file in place under a journal, and rolling back a journal left by a writer
// that died: after either, the file holds its old content or its new one, never a mix.
#include "file_journal.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "platform/file_lock.h"

namespace kv::platform::save {
namespace {

constexpr std::string_view kMagic = "KV520 rewrite journal 1";
constexpr std::string_view kSetAsideEnd = ".old";
constexpr size_t kLongestLine = 256;
constexpr int kNameAttempts = 64;

struct JournalLine {
  FileIdentity file;
  uint64_t size = 0;  // of the old content after the line
  uid_t writer = 0;
  size_t length = 0;  // of the line with its line feed
};

std::string LineOf(const FileIdentity& file, uint64_t size, uid_t writer) {
  std::string line(kMagic);
  line += " dev=" + std::to_string(file.device) + " ino=" + std::to_string(file.inode) + " birth=";
  if (file.bornSeconds >= 0) {
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09u", file.bornNanoseconds);
    line += std::to_string(file.bornSeconds) + "." + nanoseconds;
  } else {
    line += "-";
  }
  line += " generation=" + (file.generation >= 0 ? std::to_string(file.generation) : std::string("-"));
  line += " size=" + std::to_string(size) + " writer=" + std::to_string(writer) + "\n";
  return line;
}

// `text` as a whole decimal number.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The next "key=value" of `rest`, for `key`.
bool Field(std::string_view& rest, std::string_view key, std::string_view& value) {
  if (!rest.starts_with(' ')) return false;
  rest.remove_prefix(1);
  const size_t end = std::min(rest.find(' '), rest.size());
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  if (field.size() <= key.size() || !field.starts_with(key) || field[key.size()] != '=') return false;
  value = field.substr(key.size() + 1);
  return true;
}

// The journal line at the start of the open file `fd`; false where there is none.
bool ReadLine(int fd, JournalLine& line) {
  char buffer[kLongestLine];
  const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  std::string_view text(buffer, static_cast<size_t>(got));
  const size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return false;
  std::string_view rest = text.substr(0, feed);
  if (!rest.starts_with(kMagic)) return false;
  rest.remove_prefix(kMagic.size());
  std::string_view dev, ino, birth, generation, size, writer;
  if (!Field(rest, "dev", dev) || !Field(rest, "ino", ino) || !Field(rest, "birth", birth) ||
      !Field(rest, "generation", generation) || !Field(rest, "size", size) || !Field(rest, "writer", writer) ||
      !rest.empty())
    return false;
  line = {};
  line.length = feed + 1;
  if (!ParseNumber(dev, line.file.device) || !ParseNumber(ino, line.file.inode) || !ParseNumber(size, line.size) ||
      !ParseNumber(writer, line.writer))
    return false;
  if (birth != "-") {
    const size_t dot = birth.find('.');
    if (dot == std::string_view::npos || !ParseNumber(birth.substr(0, dot), line.file.bornSeconds) ||
        line.file.bornSeconds < 0 || !ParseNumber(birth.substr(dot + 1), line.file.bornNanoseconds))
      return false;
  }
  if (generation != "-") {
    uint32_t number = 0;
    if (!ParseNumber(generation, number)) return false;
    line.file.generation = number;
  }
  return line.file.Distinct();
}

std::filesystem::path Beside(const std::filesystem::path& file, const std::string& name) {
  return file.has_parent_path() ? file.parent_path() / name : std::filesystem::path(name);
}

// What the user database says of `uid`: the name and the primary group; nothing for a
// user it does not know.
struct UserEntry {
  std::string name;
  gid_t group = 0;
};
std::optional<UserEntry> LookUpUser(uid_t uid) {
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  return UserEntry{found->pw_name, found->pw_gid};
}

std::string UserText(uid_t uid) {
  const std::optional<UserEntry> user = LookUpUser(uid);
  return "user " + (user ? user->name : std::to_string(uid));
}

// The journal and its owner, for messages: "<path> (of user <name>)".
std::string JournalText(const std::filesystem::path& journal, uid_t owner) {
  return journal.string() + " (of " + UserText(owner) + ")";
}

void Tell(const std::string& text) { std::fprintf(stderr, "kv520: %s\n", text.c_str()); }

// Whether `user` is a member of `group`: by the user database where it knows the user.
// Else by what the files show: the journal's group, which only a member can have given it
// where the folder does not give that group to every file made in it; or a folder in which
// only its owner and that group's members may make files.
bool MemberOf(uid_t user, gid_t group, const struct stat& journal, const struct stat& folder) {
  if (const std::optional<UserEntry> known = LookUpUser(user)) {
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(known->name.c_str(), known->group, groups.data(), &count) < 0) {
      groups.resize(static_cast<size_t>(count));
      if (::getgrouplist(known->name.c_str(), known->group, groups.data(), &count) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
  }
  if (journal.st_gid == group && !((folder.st_mode & S_ISGID) != 0 && folder.st_gid == group)) return true;
  return folder.st_gid == group && (folder.st_mode & S_IWOTH) == 0 && (folder.st_mode & S_IWGRP) != 0 &&
         user != folder.st_uid;
}

// Whether the journal's owner may write the file, so that putting its content back gives
// nobody a power they lack: this user (who puts it back only into a file it may write),
// root, the file's owner, and whoever the file's bits let write it.
bool OwnerMayWrite(const struct stat& journal, const struct stat& file, const struct stat& folder) {
  const uid_t owner = journal.st_uid;
  if (owner == ::geteuid() || owner == 0 || owner == file.st_uid) return true;
  if ((file.st_mode & S_IWOTH) != 0) return true;
  return (file.st_mode & S_IWGRP) != 0 && MemberOf(owner, file.st_gid, journal, folder);
}

// Whether this user may remove the entry (of `owner`) from the folder.
bool MayRemove(int folder, const struct stat& folderInfo, uid_t owner) {
  if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  const uid_t me = ::geteuid();
  return (folderInfo.st_mode & S_ISVTX) == 0 || me == 0 || me == owner || me == folderInfo.st_uid;
}

std::string BusyReason(const std::filesystem::path& journal, uid_t owner) {
  return "another program is rewriting it in place (its journal is " + journal.string() + ", of " + UserText(owner) +
         ") and did not finish within " + std::to_string(LockWaitLimit().count()) + " ms; try again later";
}

// One candidate journal `name` of the target. Success with `done` when it was put back;
// success without when it is no journal of this file, or one that is set aside or cannot be
// trusted; a failure when it holds the old content of this file and cannot be put back now.
AtomicWriteResult Consider(const Target& target, int targetFd, const struct stat& info, const FileIdentity& file,
                           const struct stat& folderInfo, const std::string& name, bool& done) {
  const int folder = target.folder.Get();
  const std::filesystem::path shown = Beside(target.path, name);
  // Looked at before it is opened: only a regular file is ever opened.
  struct stat seen {};
  if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) return {};
  const bool trusted = OwnerMayWrite(seen, info, folderInfo);
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  UniqueFd journal(::openat(folder, name.c_str(), O_RDWR | kFlags));
  const bool writable = static_cast<bool>(journal);
  if (!journal && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
    journal.Reset(::openat(folder, name.c_str(), O_RDONLY | kFlags));
  if (!journal) {
    const int error = errno;
    // Another user's file that could be no journal this file's writers made is nothing to
    // this file; one of a writer is reported, as it may hold this file's old content.
    if (error == ENOENT || !trusted) return {};
    return Fail(Failure::Open, error,
                "a rewrite of it in place may have been interrupted, and its old content may be kept in " +
                    JournalText(shown, seen.st_uid) + ", which cannot be read (" + std::strerror(error) + ")");
  }
  struct stat held {};
  if (::fstat(journal.Get(), &held) != 0 || held.st_dev != seen.st_dev || held.st_ino != seen.st_ino ||
      !S_ISREG(held.st_mode))
    return {};
  JournalLine line;
  if (!ReadLine(journal.Get(), line)) return {};
  const bool own = held.st_nlink == 1 && line.writer == held.st_uid;
  if (line.file != file) {
    // The journal of an earlier file of that name: never put into this one. Set aside where
    // it is its writer's own and this user may rename it; else left alone.
    if (!own || !MayRemove(folder, folderInfo, held.st_uid)) return {};
    std::string aside = name;
    aside.replace(aside.size() - kSetAsideEnd.size(), kSetAsideEnd.size(), kSetAsideEnd);
    if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0) {
      FlushFolder(folder);
      Tell(JournalText(shown, held.st_uid) + " holds the old content of an earlier file named " +
           target.path.string() + ", not of this one: it is set aside as " + Beside(target.path, aside).string());
    }
    return {};
  }
  if (!own || !trusted || static_cast<uint64_t>(held.st_size) != line.length + line.size) {
    const char* why = !own      ? "it is not its writer's own file with one name"
                      : !trusted ? "its owner may not write the file"
                                 : "it is not whole";
    Tell(target.path.string() + " may be half written: a rewrite of it in place was interrupted, and its old content " +
         "(after the first line) is kept in " + JournalText(shown, held.st_uid) + ", which is not put back because " +
         why);
    return {};
  }

  if (const int error = LockWithin(journal.Get(), LockWaitLimit())) {
    if (error == EWOULDBLOCK) return Fail(Failure::Open, EBUSY, BusyReason(shown, held.st_uid));
    // No locks on this file system: nothing tells a live writer from a dead one.
    if (error != ENOLCK && error != EOPNOTSUPP) return Fail(Failure::Open, error);
  }
  // Its writer finished (and removed it), or another reader put it back, while this waited.
  struct stat named {}, now {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino || ::fstat(journal.Get(), &now) != 0 || now.st_size != held.st_size)
    return {};
  if (targetFd < 0) {
    return Fail(Failure::Open, EACCES,
                "a rewrite of it in place was interrupted; its old content is kept in " +
                    JournalText(shown, held.st_uid) + ", and only a user who may write it can put that back");
  }
  // A journal left in place after its content is back would be put back again later, over
  // what was saved since: it is put back only by one who may remove it or empty it.
  const bool removable = MayRemove(folder, folderInfo, held.st_uid);
  if (!removable && !writable) {
    return Fail(Failure::Open, EPERM,
                "a rewrite of it in place was interrupted; its old content is kept in " +
                    JournalText(shown, held.st_uid) +
                    ", which this user may neither remove nor change; its owner or the folder's owner can put it back");
  }
  if (const int error = CopyFrom(journal.Get(), static_cast<off_t>(line.length), targetFd, 0)) {
    return Fail(Failure::Write, error,
                "a rewrite of it in place was interrupted, and putting back its old content from " +
                    JournalText(shown, held.st_uid) + " failed: " + std::strerror(error));
  }
  const bool removed = removable && ::unlinkat(folder, name.c_str(), 0) == 0;
  if (!removed && (!writable || ::ftruncate(journal.Get(), 0) != 0 || ::fsync(journal.Get()) != 0)) {
    const int error = errno;
    return Fail(Failure::Write, error,
                "its old content is put back from " + JournalText(shown, held.st_uid) +
                    ", but that journal cannot be removed (" + std::strerror(error) + "); remove it before " +
                    target.path.string() + " is saved again");
  }
  FlushFolder(folder);
  Tell(target.path.string() + ": a rewrite of it in place was interrupted; its old content is put back from " +
       JournalText(shown, held.st_uid));
  done = true;
  return {};
}

}  // namespace

bool HasJournals(int folder, const std::string& name) { return !CompanionNamesOf(folder, name, kJournalEnd).empty(); }

AtomicWriteResult RollBackJournal(const Target& target, int targetFd, const struct stat& info) {
  const int folder = target.folder.Get();
  const std::vector<std::string> names = CompanionNamesOf(folder, target.name, kJournalEnd);
  if (names.empty()) return {};
  // The file's identity, from a descriptor that is not O_PATH (a generation needs one).
  UniqueFd reader;
  int probe = targetFd;
  if (probe < 0) {
    reader.Reset(::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!reader) reader.Reset(::openat(folder, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    probe = reader.Get();
  }
  const std::optional<FileIdentity> identity = probe < 0 ? std::nullopt : IdentityOf(probe);
  struct stat folderInfo {};
  if (!identity || identity->device != info.st_dev || identity->inode != info.st_ino ||
      ::fstat(folder, &folderInfo) != 0)
    return {};
  const FileIdentity& file = *identity;
  for (const std::string& name : names) {
    bool done = false;
    if (AtomicWriteResult result = Consider(target, targetFd, info, file, folderInfo, name, done); !result || done)
      return result;
  }
  return {};
}

AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal) {
  const int folder = target.folder.Get();
  if (options.largestOldContent != 0 && static_cast<uint64_t>(old.st_size) > options.largestOldContent) {
    return Fail(Failure::Open, EFBIG,
                "it is " + std::to_string(old.st_size) + " bytes long, more than the " +
                    std::to_string(options.largestOldContent) + " bytes such a file holds; it is left as it is");
  }
  // One rewrite in place at a time: two would each take the other's half-written content for
  // the old one. A rewrite that was interrupted before this one took the lock is undone first.
  if (const int error = LockWithin(targetFd, LockWaitLimit())) {
    if (error == EWOULDBLOCK) {
      return Fail(Failure::Open, EBUSY,
                  "another program is rewriting it in place, or holds it locked, and did not let it go within " +
                      std::to_string(LockWaitLimit().count()) + " ms; try again later");
    }
    if (error != ENOLCK && error != EOPNOTSUPP) return Fail(Failure::Open, error);
  }
  if (AtomicWriteResult rolledBack = RollBackJournal(target, targetFd, old); !rolledBack) return rolledBack;

  UniqueFd reader(::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!reader) return Fail(Failure::Open, errno);
  struct stat info {};
  if (::fstat(reader.Get(), &info) != 0) return Fail(Failure::Open, errno);
  if (info.st_dev != old.st_dev || info.st_ino != old.st_ino) return Fail(Failure::Open, EAGAIN);
  if (options.largestOldContent != 0 && static_cast<uint64_t>(info.st_size) > options.largestOldContent)
    return Fail(Failure::Open, EFBIG);
  const std::optional<FileIdentity> identity = IdentityOf(reader.Get());
  if (!identity || !identity->Distinct()) {
    return Fail(Failure::Open, EOPNOTSUPP,
                "it belongs to another user or group, and its file system cannot tell it from another file put in "
                "its place, so it cannot be rewritten in place safely");
  }
  // A journal nobody can find by listing the folder would never be put back.
  if (!UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
    return Fail(Failure::Open, errno,
                "it belongs to another user or group, and its folder cannot be listed, so an interrupted rewrite of "
                "it in place could not be found and undone");
  }

  // The journal holds what the target holds, for whoever may read the target: its group
  // and bits, read added for those who may write it and so must be able to roll it back.
  // Where the writer cannot give it the target's group, the group has no access to it.
  const std::string line = LineOf(*identity, static_cast<uint64_t>(info.st_size), ::geteuid());
  int error = WriteAll(journal.Fd(), line);
  if (error == 0) error = CopyFrom(reader.Get(), 0, journal.Fd(), static_cast<off_t>(line.size()));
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
  // A fresh name that nobody can take in advance.
  std::random_device random;
  std::string name;
  error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
    name = CompanionName(target.name, static_cast<unsigned>(random()), kJournalEnd);
    error = journal.RenameTo(name, false);
  }
  if (error != 0) return Fail(Failure::Write, error);
  FlushFolder(folder);  // the journal's name survives a crash in what follows

  const bool privateKey = options.content == SavedContent::PrivateKey;
  if (privateKey && ::fchmod(targetFd, 0600 & ~CurrentUmask()) != 0) return Fail(Failure::Open, errno);
  if ((error = Overwrite(targetFd, content)) == 0) {
    journal.Remove();
    return {};
  }
  AtomicWriteResult failed = Fail(Failure::Write, error);
  if (const int restore = CopyFrom(journal.Fd(), static_cast<off_t>(line.size()), targetFd, 0); restore == 0) {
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
