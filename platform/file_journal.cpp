// Claims that let one writer of a file change it at a time, rewrites in place under a
// journal, and the settling of journals that writers which died left behind.
#include "file_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "platform/hex_digits.h"
#include "platform/user_accounts.h"

namespace kv::platform::save {
namespace {

struct Line {
  bool journal = false;
  std::string name;  // the file's whole name
  uid_t writer = 0;
  uint64_t oldSize = 0;
  uint64_t newSize = 0;
};

std::string LineOf(const Line& line) {
  std::string text = line.journal ? "KV520 journal 2 " : "KV520 claim 2 ";
  text += HexText(reinterpret_cast<const uint8_t*>(line.name.data()), line.name.size());
  text += " " + std::to_string(line.writer);
  if (line.journal) text += " " + std::to_string(line.oldSize) + " " + std::to_string(line.newSize);
  return text + "\n";
}

// The line at the start of the open file `fd`, exactly as LineOf writes it; its length,
// or 0 where there is none.
size_t ReadLine(int fd, Line& line) {
  char text[640] = {};  // the magic, a 255-byte name in hex and three numbers fit
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  char kind[8] = {}, hex[512] = {};
  unsigned long long oldSize = 0, newSize = 0;
  line = {};
  const int fields = got <= 0 ? 0
                               : std::sscanf(text, "KV520 %7s 2 %511[0-9A-F] %u %llu %llu", kind, hex, &line.writer,
                                             &oldSize, &newSize);
  line.journal = std::strcmp(kind, "journal") == 0;
  if (fields < 3 || (line.journal && fields != 5) || (!line.journal && std::strcmp(kind, "claim") != 0)) return 0;
  for (const char* at = hex; at[0] != '\0' && at[1] != '\0'; at += 2)
    line.name.push_back(static_cast<char>(*HexByte(at[0], at[1])));
  // Sizes no file has, whose sum would not even be a size, are no journal's.
  constexpr uint64_t kLargest = uint64_t{1} << 60;
  if (line.journal && (oldSize >= kLargest || newSize >= kLargest)) return 0;
  line.oldSize = line.journal ? oldSize : 0;
  line.newSize = line.journal ? newSize : 0;
  const std::string canonical = LineOf(line);
  return std::string_view(text).starts_with(canonical) ? canonical.size() : 0;
}

std::filesystem::path Beside(const std::filesystem::path& file, const std::string& name) {
  return file.has_parent_path() ? file.parent_path() / name : std::filesystem::path(name);
}

// Says `text` on standard error, once in the process for the file `info` when given.
void Tell(const std::string& text, const struct stat* info = nullptr) {
  static std::mutex mutex;
  static std::set<std::pair<dev_t, ino_t>> told;
  if (info != nullptr) {
    const std::lock_guard lock(mutex);
    if (!told.emplace(info->st_dev, info->st_ino).second) return;
  }
  std::fprintf(stderr, "kv520: %s\n", text.c_str());
}

// Whether the user database, where it knows `user`, puts them in `group`.
std::optional<bool> MemberOf(uid_t user, gid_t group) {
  const std::optional<Account> account = LookUpAccount(user);
  if (!account) return std::nullopt;
  return InGroup(*account, group);
}

// Whether the owner of `entry` may write the file `facts` in the folder `place`, each user
// looked up once: root, the file's owner (who may give it any bits), whoever its bits let
// write it, and this process where it may. A user the user database does not know is a
// member of the file's group where the entry has that group, which only a member can give
// it, unless the folder gives it to every file made there by anyone but the group.
class Writers {
 public:
  Writers(int folder, const std::string& name, const struct stat* file, const struct stat& place)
      : folder_(folder), name_(file != nullptr ? name : "."), facts_(file != nullptr ? *file : place), place_(place) {
    if (file == nullptr && (place.st_mode & S_ISVTX) != 0) facts_.st_mode &= ~mode_t{077};
  }

  bool May(const struct stat& entry) {
    const uid_t user = entry.st_uid;
    if (user == ::geteuid()) return ::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    if (user == 0 || user == facts_.st_uid || (facts_.st_mode & S_IWOTH) != 0) return true;
    if ((facts_.st_mode & S_IWGRP) == 0) return false;
    const auto known = members_.find(user);
    const std::optional<bool> member =
        known != members_.end() ? known->second : members_[user] = MemberOf(user, facts_.st_gid);
    if (member) return *member;
    const bool given = (place_.st_mode & S_ISGID) != 0 && place_.st_gid == facts_.st_gid;
    return entry.st_gid == facts_.st_gid && (!given || ((place_.st_mode & S_IWOTH) == 0 && user != place_.st_uid));
  }

 private:
  int folder_;
  std::string name_;
  struct stat facts_;
  struct stat place_;
  std::map<uid_t, std::optional<bool>> members_;
};

// The claims this thread holds: on which file (its folder and name), and the claim file.
struct Held {
  dev_t folderDevice;
  ino_t folderInode;
  std::string name;
  dev_t device;
  ino_t inode;
};
thread_local std::vector<Held> held;

// Whether the name `name` in `folder` still is the file `info`.
bool StillNamed(int folder, const std::string& name, const struct stat& info) {
  struct stat named {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}

// A claim or journal of the target that a listing found, open (and, once its writer is
// found gone, flock'ed so that nothing else handles it meanwhile), or not open, with
// `openError`.
struct Companion {
  std::string name;
  UniqueFd fd;
  int openError = 0;
  struct stat info {};
  Line line;
  size_t lineLength = 0;
};

// What one listing shows of the target's claims and journals.
struct Listing {
  std::vector<Companion> journals;  // whose writers are gone, or that cannot be opened
  std::optional<Companion> live;    // the first live one that counts
  int error = 0;
};

Listing List(const Target& target, const struct stat* file, const struct stat& place, bool claimsCount) {
  Listing listing;
  const int folder = target.folder.Get();
  Writers writers(folder, target.name, file, place);
  listing.error = ListFolder(folder, [&](const char* name) {
    const std::string_view end = CompanionEnd(name, target.name);
    const bool journal = end == kJournalEnd;
    if (listing.live || (!journal && end != kClaimEnd)) return;
    Companion entry;
    entry.name = name;
    // Looked at before it is opened: only a regular file of one who may write the file is.
    if (::fstatat(folder, name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.info.st_mode) ||
        std::any_of(held.begin(), held.end(),
                    [&](const Held& h) { return h.device == entry.info.st_dev && h.inode == entry.info.st_ino; }) ||
        !writers.May(entry.info))
      return;
    entry.fd.Reset(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!entry.fd) {
      entry.openError = errno;
      if (entry.openError == ENOENT) return;  // gone meanwhile
      // A writer's entry that this user cannot open: nothing tells whether its writer is
      // still at work, so a claim counts as live (its owner is named once the wait ends),
      // and a journal as one that may hold the file's old content.
      if (journal)
        listing.journals.push_back(std::move(entry));
      else if (claimsCount)
        listing.live = std::move(entry);
      return;
    }
    // One name only, as the open file tells (a FUSE mount may show a stale count by name).
    struct stat opened {};
    if (::fstat(entry.fd.Get(), &opened) != 0 || opened.st_dev != entry.info.st_dev ||
        opened.st_ino != entry.info.st_ino || opened.st_nlink != 1 ||
        (entry.lineLength = ReadLine(entry.fd.Get(), entry.line)) == 0 || entry.line.journal != journal ||
        entry.line.name != target.name || entry.line.writer != entry.info.st_uid)
      return;
    // Where the file system has no locks, nothing tells a live writer: it counts as gone.
    if (::flock(entry.fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      if (journal || claimsCount) listing.live = std::move(entry);
    } else if (journal) {
      listing.journals.push_back(std::move(entry));
    } else if (StillNamed(folder, name, opened)) {
      ::unlinkat(folder, name, 0);  // the claim of a writer that died
    }
  });
  return listing;
}

// Gives a claim or journal of the file `facts` its group and bits: read and write for
// the writer, and for the file's group and others where they may both read and write
// the file; the group's only where the writer may give it the file's group.
int GiveWritersBits(int fd, const struct stat& facts) {
  mode_t bits = 0600;
  for (const mode_t both : {mode_t{060}, mode_t{006}})
    if ((facts.st_mode & both) == both) bits |= both;
  struct stat made {};
  if (::fstat(fd, &made) != 0) return errno;
  if (made.st_gid != facts.st_gid && ::fchown(fd, static_cast<uid_t>(-1), facts.st_gid) != 0) bits &= ~mode_t{070};
  // A file system without permission bits: the mount decides.
  if (::fchmod(fd, bits) != 0 && errno != EPERM && errno != EOPNOTSUPP) return errno;
  return 0;
}

// How the file's content stands to a journal's old and new content.
enum class Match { Old, New, Mix, Other };

// Compares the file (open for reading as `file`, of `size` bytes) with the journal,
// streamed; 0 or errno.
int Compare(int file, uint64_t size, const Companion& journal, Match& match) {
  const uint64_t oldSize = journal.line.oldSize, newSize = journal.line.newSize;
  bool old = size == oldSize, fresh = size == newSize;
  bool mix = size >= std::min(oldSize, newSize) && size <= std::max(oldSize, newSize);
  constexpr size_t kBlock = 1 << 16;
  std::vector<char> f(kBlock), o(kBlock), n(kBlock);
  for (uint64_t at = 0; at < size && (old || fresh || mix);) {
    const ssize_t got = ::pread(file, f.data(), static_cast<size_t>(std::min<uint64_t>(kBlock, size - at)),
                                static_cast<off_t>(at));
    if (got <= 0) return got < 0 ? errno : EIO;
    // The journal's bytes at the same place in its old content (from `start`), or its new.
    const auto part = [&](std::vector<char>& into, uint64_t start, uint64_t length) -> ssize_t {
      if (at >= length) return 0;
      return ::pread(journal.fd.Get(), into.data(), static_cast<size_t>(std::min<uint64_t>(got, length - at)),
                     static_cast<off_t>(start + at));
    };
    const ssize_t inOld = part(o, journal.lineLength, oldSize), inNew = part(n, journal.lineLength + oldSize, newSize);
    if (inOld < 0 || inNew < 0) return errno;
    for (ssize_t i = 0; i < got; ++i) {
      const bool isOld = i < inOld && f[i] == o[i], isNew = i < inNew && f[i] == n[i];
      old = old && isOld;
      fresh = fresh && isNew;
      mix = mix && (isOld || isNew);
    }
    at += static_cast<uint64_t>(got);
  }
  match = old ? Match::Old : fresh ? Match::New : mix ? Match::Mix : Match::Other;
  return 0;
}

// Settles each of the target's `journals` by what the file (`file`, open for writing as
// `fileFd`, or -1) holds now: its old or new content ends it, a state its overwrite can
// leave gets the old content back, anything else is kept and the journal set aside.
AtomicWriteResult Settle(const Target& target, int fileFd, const struct stat& file, std::vector<Companion>& journals) {
  const int folder = target.folder.Get();
  UniqueFd reader(::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat now {};
  if (!reader || ::fstat(reader.Get(), &now) != 0) return Fail(Failure::Open, errno);
  if (now.st_dev != file.st_dev || now.st_ino != file.st_ino) return {};  // replaced: judged at its next use
  for (Companion& journal : journals) {
    const std::string shown = Beside(target.path, journal.name).string() + " (of " + UserText(journal.info.st_uid) + ")";
    if (!journal.fd) {
      return Fail(Failure::Open, journal.openError,
                  "a rewrite of it in place may have been interrupted, and its old content may be kept in " + shown +
                      ", which cannot be read (" + std::strerror(journal.openError) + ")");
    }
    if (static_cast<uint64_t>(journal.info.st_size) != journal.lineLength + journal.line.oldSize + journal.line.newSize) {
      Tell(target.path.string() + " may be half written: a rewrite of it in place was interrupted, and its journal " +
               shown + " is not whole, so it is not put back",
           &journal.info);
      continue;
    }
    Match match = Match::Other;
    if (const int error = Compare(reader.Get(), static_cast<uint64_t>(now.st_size), journal, match))
      return Fail(Failure::Open, error);
    if (match == Match::Other) {
      std::string aside = journal.name;
      aside.replace(aside.size() - kSetAsideEnd.size(), kSetAsideEnd.size(), kSetAsideEnd);
      const bool setAside = StillNamed(folder, journal.name, journal.info) &&
                            ::renameat2(folder, journal.name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0;
      if (setAside) FlushFolder(folder);
      Tell(target.path.string() + " was changed after a rewrite of it in place was interrupted: the change is kept, " +
               (setAside ? "and the old content kept in " + shown + " is set aside as " +
                               Beside(target.path, aside).string()
                         : "and the old content is left in " + shown + ", which this user cannot set aside"),
           &journal.info);
      continue;
    }
    if (match == Match::Mix) {
      if (fileFd < 0) {
        return Fail(Failure::Open, EACCES,
                    "a rewrite of it in place was interrupted; its old content is kept in " + shown +
                        ", and only a user who may write it can put that back");
      }
      if (const int error = CopyRange(journal.fd.Get(), static_cast<off_t>(journal.lineLength),
                                      static_cast<off_t>(journal.line.oldSize), fileFd)) {
        return Fail(Failure::Write, error,
                    "a rewrite of it in place was interrupted, and putting back its old content from " + shown +
                        " failed: " + std::strerror(error));
      }
      Tell(target.path.string() + ": a rewrite of it in place was interrupted; its old content is put back from " +
           shown);
    }
    // The file holds the journal's old or new content: the journal has nothing more to
    // give. Where this user may not remove it, the next reader finds the same.
    if (StillNamed(folder, journal.name, journal.info) && ::unlinkat(folder, journal.name.c_str(), 0) == 0)
      FlushFolder(folder);
  }
  return {};
}

}  // namespace

Claim::~Claim() { Withdraw(); }

void Claim::Withdraw() {
  if (!own_) return;
  std::erase_if(held, [&](const Held& h) { return h.device == device_ && h.inode == inode_; });
  own_.reset();  // its name goes before its lock
}

AtomicWriteResult Claim::Publish(const Target& target, const struct stat& facts) {
  const int folder = target.folder.Get();
  own_.emplace(folder, target.name);
  int error = own_->OpenError();
  struct stat info {}, place {};
  if (error == 0) error = WriteAll(own_->Fd(), LineOf({false, target.name, ::geteuid()}));
  if (error == 0) error = GiveWritersBits(own_->Fd(), facts);
  if (error == 0) error = own_->Publish(kClaimEnd);
  if (error == 0 && (::fstat(own_->Fd(), &info) != 0 || ::fstat(folder, &place) != 0)) error = errno;
  if (error != 0) {
    own_.reset();
    return Fail(Failure::Open, error,
                "no claim on it can be made beside it (" + std::string(std::strerror(error)) +
                    "), and its writers take turns by their claims there");
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  held.push_back({place.st_dev, place.st_ino, target.name, device_, inode_});
  return {};
}

AtomicWriteResult Claim::Take(const Target& target, const struct stat* file, bool claim, UniqueFd& writable) {
  const int folder = target.folder.Get();
  struct stat place {};
  if (::fstat(folder, &place) != 0) return Fail(Failure::Open, errno);
  const bool claimed = std::any_of(held.begin(), held.end(), [&](const Held& h) {
    return h.folderDevice == place.st_dev && h.folderInode == place.st_ino && h.name == target.name;
  });
  bool publish = claim && !claimed;
  const auto deadline = std::chrono::steady_clock::now() + LockWaitLimit();
  std::chrono::microseconds pause{500};
  for (;;) {
    if (publish && !own_)
      if (AtomicWriteResult published = Publish(target, file != nullptr ? *file : place); !published) return published;
    Listing listing = List(target, file, place, publish);
    if (listing.error != 0 && publish) {
      Withdraw();
      return Fail(Failure::Open, listing.error,
                  "its folder cannot be listed (" + std::string(std::strerror(listing.error)) +
                      "), and its writers take turns by their claims there");
    }
    if (!listing.live) {
      if (listing.journals.empty() || file == nullptr) return {};
      // Journals are settled only under a claim, by one who may write the file.
      if (!writable) {
        writable.Reset(::openat(folder, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (writable && (::fstat(writable.Get(), &opened) != 0 || opened.st_dev != file->st_dev ||
                         opened.st_ino != file->st_ino))
          return {};  // replaced meanwhile: judged at its next use
      }
      if (writable && !claimed && !own_) {
        publish = true;
        continue;
      }
      return Settle(target, writable ? writable.Get() : -1, *file, listing.journals);
    }
    Withdraw();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      const std::string limit = std::to_string(LockWaitLimit().count()) + " ms; try again later";
      const std::string who = "another program of " + UserText(listing.live->info.st_uid);
      const std::string shown = Beside(target.path, listing.live->name).string();
      return Fail(Failure::Open, EBUSY,
                  listing.live->line.journal
                      ? who + " is rewriting it in place (its journal is " + shown + ") and did not finish within " + limit
                      : who + " is changing it (its claim is " + shown + ") and did not let it go within " + limit);
    }
    // A random pause, so that writers that withdrew together do not meet again.
    std::uniform_int_distribution<long> spread(pause.count() / 2, pause.count());
    std::random_device random;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::microseconds(spread(random)), deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(64000));
  }
}

AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal) {
  UniqueFd reader(::openat(target.folder.Get(), target.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (!reader || ::fstat(reader.Get(), &info) != 0) return Fail(Failure::Open, errno);
  if (info.st_dev != old.st_dev || info.st_ino != old.st_ino) {
    return Fail(Failure::Open, ESTALE,
                "another file, of " + UserText(info.st_uid) + ", has been put at its name while it was saved, so "
                "nothing was written");
  }
  if (options.largestOldContent != 0 && static_cast<uint64_t>(info.st_size) > options.largestOldContent) {
    return Fail(Failure::Open, EFBIG,
                "it is " + std::to_string(info.st_size) + " bytes long, more than the " +
                    std::to_string(options.largestOldContent) + " bytes such a file holds; it is left as it is");
  }

  // The journal: its line, the old content, the new one; private until it is whole, then
  // of the file's group and bits for those who may read and write the file (a private key
  // stays private: its file ends 0600).
  const bool privateKey = options.content == SavedContent::PrivateKey;
  struct stat facts = old;
  if (privateKey) facts.st_mode = S_IFREG | 0600;
  const std::string line = LineOf({true, target.name, ::geteuid(), static_cast<uint64_t>(info.st_size), content.size()});
  const off_t oldEnd = static_cast<off_t>(line.size()) + info.st_size;
  int error = WriteAll(journal.Fd(), line);
  if (error == 0) error = CopyRange(reader.Get(), 0, info.st_size, journal.Fd(), static_cast<off_t>(line.size()));
  if (error == 0 && ::lseek(journal.Fd(), oldEnd, SEEK_SET) != oldEnd) error = errno;
  if (error == 0) error = WriteAll(journal.Fd(), content);
  if (error == 0) error = GiveWritersBits(journal.Fd(), facts);
  if (error == 0) error = journal.Finish();
  if (error != 0) {
    return Fail(Failure::Write, error,
                "keeping its old content aside in a journal beside it failed (" + std::string(std::strerror(error)) +
                    "), so nothing was written");
  }
  if ((error = journal.Publish(kJournalEnd)) != 0) return Fail(Failure::Write, error);
  FlushFolder(target.folder.Get());  // the journal's name survives a crash in what follows

  if (privateKey && ::fchmod(targetFd, 0600 & ~CurrentUmask()) != 0) return Fail(Failure::Open, errno);
  if ((error = Overwrite(targetFd, content)) == 0) {
    journal.Remove();
    return {};
  }
  AtomicWriteResult failed = Fail(Failure::Write, error);
  if (const int restore = CopyRange(journal.Fd(), static_cast<off_t>(line.size()), info.st_size, targetFd);
      restore == 0) {
    if (privateKey) (void)::fchmod(targetFd, old.st_mode & 07777);
    journal.Remove();
  } else {
    journal.Keep();
    failed.backup = Beside(target.path, journal.Name());
    failed.restoreError = std::strerror(restore);
  }
  return failed;
}

}  // namespace kv::platform::save
