// Claims that let one writer of a file change it at a time, marks that tell which claims
// and journals count, rewrites in place under a journal, and what writers and readers make
// of a journal that a rewrite interrupted left.
#include "file_journal.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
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

constexpr std::string_view kMarkPrefix = "user.kv520.";

std::string MarkName(std::string_view digits) { return std::string(kMarkPrefix).append(digits); }

// A mark: the uid of its maker, and for a journal the digest of the journal's whole content
// (a journal's owner can change it at any time; a journal changed since it was made counts
// no more).
struct MarkValue {
  uid_t maker = 0;
  std::string digest;
};
using Marks = std::map<std::string, MarkValue, std::less<>>;

// The marks on the open file, by their digits.
Marks MarksOn(int file) {
  Marks marks;
  std::vector<char> list(1024);
  ssize_t length = 0;
  while ((length = ::flistxattr(file, list.data(), list.size())) < 0 && errno == ERANGE) list.resize(list.size() * 4);
  for (size_t at = 0; length > 0 && at < static_cast<size_t>(length); at += std::strlen(list.data() + at) + 1) {
    const std::string_view name(list.data() + at);
    // Eight hex digits, as companion names have them: a mark's name is never a path.
    const std::string_view digits = name.substr(std::min(name.size(), kMarkPrefix.size()));
    if (!name.starts_with(kMarkPrefix) || digits.size() != 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) >= 0; }))
      continue;
    char text[96] = {};
    const ssize_t got = ::fgetxattr(file, list.data() + at, text, sizeof text - 1);
    MarkValue value;
    const char* end = text + std::max<ssize_t>(got, 0);
    const auto [rest, error] = std::from_chars(text, end, value.maker);
    if (got <= 0 || error != std::errc() || (rest != end && *rest != ' ')) continue;
    if (rest != end) value.digest.assign(rest + 1, end);
    marks.emplace(name.substr(kMarkPrefix.size()), value);
  }
  return marks;
}

// Marks the file with `digits`, for this user (and a journal of `digest`); 0 or errno.
int Mark(int file, std::string_view digits, const std::string& digest = {}) {
  const std::string value = std::to_string(::geteuid()) + (digest.empty() ? "" : " " + digest);
  return ::fsetxattr(file, MarkName(digits).c_str(), value.data(), value.size(), XATTR_CREATE) == 0 ? 0 : errno;
}

// The SHA-256 of the whole open file, in hex; empty where it cannot be read.
std::string DigestOf(int fd) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<char> block(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got < 0) return {};
    if (got == 0) break;
    if (EVP_DigestUpdate(digest.get(), block.data(), static_cast<size_t>(got)) != 1) return {};
    at += got;
  }
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(digest.get(), sum, &length) != 1) return {};
  return HexText(sum, length);
}

void Unmark(int file, std::string_view digits) { (void)::fremovexattr(file, MarkName(digits).c_str()); }

// What the kernel says of the writer of another's claim (`name` in `folder`, listed as
// `info`): it lives while the claim carries a write lock, which only one who may open the
// claim for writing, its writer alone, can take. The claim is opened for reading to ask
// (readers' locks and flocks count for nothing); one this user may not read, or that is no
// more the file listed, cannot be judged now.
enum class Writer { Live, Gone, Unknown };
Writer WriterOf(int folder, const std::string& name, const struct stat& info) {
  const UniqueFd claim(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (!claim || ::fstat(claim.Get(), &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
    return Writer::Unknown;
  struct flock probe {};
  probe.l_type = F_RDLCK;  // meets write locks only
  probe.l_whence = SEEK_SET;
  if (::fcntl(claim.Get(), F_OFD_GETLK, &probe) != 0) return Writer::Unknown;
  return probe.l_type == F_UNLCK ? Writer::Gone : Writer::Live;
}

// Whether the name `name` in `folder` still is the file `info`.
bool StillNamed(int folder, const std::string& name, const struct stat& info) {
  struct stat named {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}

// Removes `name` from `folder` while it is the file `info`; whether it went.
bool RemoveNamed(int folder, const std::string& name, const struct stat& info) {
  if (!StillNamed(folder, name, info) || ::unlinkat(folder, name.c_str(), 0) != 0) return false;
  FlushFolder(folder);
  return true;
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

std::string LineOf(uint64_t oldSize, uint64_t newSize) {
  return "KV520 journal 3 " + std::to_string(oldSize) + " " + std::to_string(newSize) + "\n";
}

// A journal that the file's marks name, found beside it.
struct Journal {
  std::string name;
  struct stat info {};
  UniqueFd fd;
  int openError = 0;  // why it cannot be read, where `fd` is empty
  uint64_t lineLength = 0;
  uint64_t oldSize = 0;
  uint64_t newSize = 0;
  bool whole = false;  // its line is right and the content after it is as long as it says

  std::string Shown(const Target& target) const {
    return Beside(target.path, name).string() + " (of " + UserText(info.st_uid) + ")";
  }
};

// Reads the journal's line, exactly as LineOf writes it, and whether the journal is whole.
void ReadLine(Journal& journal) {
  char text[64] = {};
  const ssize_t got = ::pread(journal.fd.Get(), text, sizeof text - 1, 0);
  unsigned long long oldSize = 0, newSize = 0;
  if (got <= 0 || std::sscanf(text, "KV520 journal 3 %llu %llu", &oldSize, &newSize) != 2) return;
  // Sizes no file has, whose sum would not even be a size, are no journal's.
  constexpr uint64_t kLargest = uint64_t{1} << 60;
  const std::string line = LineOf(oldSize, newSize);
  if (oldSize >= kLargest || newSize >= kLargest || !std::string_view(text).starts_with(line)) return;
  journal.lineLength = line.size();
  journal.oldSize = oldSize;
  journal.newSize = newSize;
  journal.whole = static_cast<uint64_t>(journal.info.st_size) == journal.lineLength + oldSize + newSize;
}

// The journal that `marks` name beside the target: a regular file of the mark's maker,
// whose content is what it was when the file was marked with it. The digits of the
// journals' marks passed over (their journals are gone, or count no more) go to `passed`.
bool FindJournal(const Target& target, const Marks& marks, Journal& journal,
                 std::vector<std::string>* passed = nullptr) {
  const int folder = target.folder.Get();
  for (const auto& [digits, mark] : marks) {
    if (mark.digest.empty()) continue;  // a claim's
    if (passed != nullptr) passed->push_back(digits);
    journal.name = CompanionName(target.name, digits, kJournalEnd);
    if (::fstatat(folder, journal.name.c_str(), &journal.info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(journal.info.st_mode) || journal.info.st_uid != mark.maker)
      continue;
    journal.fd.Reset(::openat(folder, journal.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!journal.fd && errno == ENOENT) continue;  // gone since it was looked at: its writer is done
    if (!journal.fd) {
      journal.openError = errno;
    } else if (::fstat(journal.fd.Get(), &opened) != 0 || opened.st_ino != journal.info.st_ino ||
               DigestOf(journal.fd.Get()) != mark.digest) {
      continue;  // replaced, or changed since
    } else {
      ReadLine(journal);
    }
    if (passed != nullptr) passed->pop_back();
    return true;
  }
  return false;
}

// How the file's content stands to a journal's old and new content.
enum class Match { Old, New, Interrupted, Other };

constexpr uint64_t kSector = 512;

// Compares the file (open for reading as `file`, of `size` bytes) with the journal, streamed;
// 0 or errno. A file that ends before `size` is being changed now: it is none of them
// (Other), and a reader, which sees the change by the file's size, reads it again. The
// states an interrupted overwrite leaves are:
// - after a kill: the new content's first k bytes (for any k up to its length) before the
//   old content's rest, or those bytes alone where they reach past the old content's end;
// - after a power loss: each 512-byte sector of the file the old content's or the new's at
//   its place, at a length between the two contents' lengths.
int Compare(int file, uint64_t size, const Journal& journal, Match& match) {
  const uint64_t oldSize = journal.oldSize, newSize = journal.newSize;
  bool old = size == oldSize, fresh = size == newSize;
  bool sectors = size >= std::min(oldSize, newSize) && size <= std::max(oldSize, newSize);
  uint64_t prefix = 0;   // how many first bytes are the new content's
  uint64_t oldFrom = 0;  // from where on every byte is the old content's
  bool sectorOld = true, sectorNew = true;
  constexpr size_t kBlock = 1 << 16;  // a whole number of sectors
  std::vector<char> f(kBlock), o(kBlock), n(kBlock);
  for (uint64_t at = 0; at < size;) {
    const ssize_t got = ::pread(file, f.data(), static_cast<size_t>(std::min<uint64_t>(kBlock, size - at)),
                                static_cast<off_t>(at));
    if (got < 0) return errno;
    if (got == 0) {
      match = Match::Other;
      return 0;
    }
    // The journal's bytes at the same place in its old content (from `start`), or its new.
    const auto part = [&](std::vector<char>& into, uint64_t start, uint64_t length) -> ssize_t {
      if (at >= length) return 0;
      return ::pread(journal.fd.Get(), into.data(), static_cast<size_t>(std::min<uint64_t>(got, length - at)),
                     static_cast<off_t>(start + at));
    };
    const ssize_t inOld = part(o, journal.lineLength, oldSize);
    const ssize_t inNew = part(n, journal.lineLength + oldSize, newSize);
    if (inOld < 0 || inNew < 0) return errno;
    for (ssize_t i = 0; i < got; ++i) {
      const uint64_t place = at + static_cast<uint64_t>(i);
      const bool isOld = i < inOld && f[i] == o[i], isNew = i < inNew && f[i] == n[i];
      old = old && isOld;
      fresh = fresh && isNew;
      if (isNew && prefix == place) prefix = place + 1;
      if (!isOld) oldFrom = place + 1;
      sectorOld = sectorOld && isOld;
      sectorNew = sectorNew && isNew;
      if ((place + 1) % kSector == 0 || place + 1 == size) {
        sectors = sectors && (sectorOld || sectorNew);
        sectorOld = sectorNew = true;
      }
    }
    at += static_cast<uint64_t>(got);
  }
  const bool killed = (size == oldSize && oldFrom <= prefix) || (size >= oldSize && size <= newSize && prefix == size);
  match = old ? Match::Old : fresh ? Match::New : killed || sectors ? Match::Interrupted : Match::Other;
  return 0;
}

// Puts the old content (`oldSize` bytes of `journal` from `start` on) back into the file
// (open for reading as `reader` and for writing as `writer`, of `size` bytes now), so that
// whatever a kill or a power loss leaves on the way is again a state the rule above takes
// for an interrupted overwrite: a longer file is cut to the old length first, a shorter one
// grows a page at a time, and the rest is written a page at a time from the end down (a
// page, written in one call, is never cut by a kill), where it differs; then flushed. 0 or
// errno.
int PutBack(int journal, uint64_t start, uint64_t oldSize, int reader, int writer, uint64_t size) {
  constexpr uint64_t kPage = 4096;
  if (size > oldSize && ::ftruncate(writer, static_cast<off_t>(oldSize)) != 0) return errno;
  const uint64_t pages = (oldSize + kPage - 1) / kPage, grown = std::min(size, oldSize) / kPage;
  std::vector<uint64_t> order;
  for (uint64_t page = grown; page < pages; ++page) order.push_back(page);
  for (uint64_t page = grown; page-- > 0;) order.push_back(page);
  std::vector<char> old(kPage), now(kPage);
  for (const uint64_t page : order) {
    const uint64_t at = page * kPage, length = std::min(kPage, oldSize - at);
    errno = 0;
    if (::pread(journal, old.data(), length, static_cast<off_t>(start + at)) != static_cast<ssize_t>(length))
      return errno != 0 ? errno : EIO;
    const ssize_t got = ::pread(reader, now.data(), length, static_cast<off_t>(at));
    if (got == static_cast<ssize_t>(length) && std::equal(old.begin(), old.begin() + length, now.begin())) continue;
    if (::pwrite(writer, old.data(), length, static_cast<off_t>(at)) != static_cast<ssize_t>(length))
      return errno != 0 ? errno : ENOSPC;
  }
  return ::fsync(writer) == 0 ? 0 : errno;
}

// Lets the companion `journal` (a journal, or a claim) of the file `file` (its status
// `facts`) be read by whoever may read the file, a journal's content being the file's, and
// by nobody else: the file's access ACL
// with every write and execute bit taken out, the file's group as a named group, and read
// for the file's owner. The journal's own group (its writer's, or its folder's) gets what
// the file gives that group where it names it; else the members of that group, whom the
// file judges by their other groups or as others, read it where others may read the file
// and none of the file's groups is kept from reading it. Where the file system keeps no
// ACLs: the file's read bits, the group's only where the journal takes the file's group.
// 0 or errno.
int GiveReaders(int journal, int file, const struct stat& facts) {
  std::map<uid_t, bool> users;
  std::map<gid_t, bool> groups;
  bool others = false, owningGroup = false, mask = true;
  const acl_t from = ::acl_get_fd(file);  // the bits' equivalent where the file has no ACL
  if (from == nullptr) return errno;
  acl_entry_t entry;
  for (int at = ACL_FIRST_ENTRY; ::acl_get_entry(from, at, &entry) == 1; at = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t permissions;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) continue;
    const bool reads = ::acl_get_perm(permissions, ACL_READ) == 1;
    void* qualifier = tag == ACL_USER || tag == ACL_GROUP ? ::acl_get_qualifier(entry) : nullptr;
    if (tag == ACL_USER && qualifier != nullptr) users[*static_cast<uid_t*>(qualifier)] = reads;
    if (tag == ACL_GROUP && qualifier != nullptr) groups[*static_cast<gid_t*>(qualifier)] = reads;
    if (tag == ACL_GROUP_OBJ) owningGroup = reads;
    if (tag == ACL_MASK) mask = reads;
    if (tag == ACL_OTHER) others = reads;
    if (qualifier != nullptr) ::acl_free(qualifier);
  }
  ::acl_free(from);
  // The mask limits every entry of the group class.
  for (auto& [id, reads] : users) reads = reads && mask;
  for (auto& [id, reads] : groups) reads = reads && mask;
  groups[facts.st_gid] = groups[facts.st_gid] || (owningGroup && mask);
  users.erase(::geteuid());
  if (facts.st_uid != ::geteuid()) users[facts.st_uid] = true;
  struct stat made {};
  if (::fstat(journal, &made) != 0) return errno;
  const auto named = groups.find(made.st_gid);
  const bool groupsRead = std::all_of(groups.begin(), groups.end(), [](const auto& group) { return group.second; });
  const bool ownGroup = named != groups.end() ? named->second : others && groupsRead;

  const auto rule = [](const char* tag, const std::string& id, bool reads) {
    return std::string(tag) + ":" + id + (reads ? ":r--\n" : ":---\n");
  };
  std::string text = rule("u", "", true) + rule("g", "", ownGroup) + rule("o", "", others);
  for (const auto& [id, reads] : users) text += rule("u", std::to_string(id), reads);
  for (const auto& [id, reads] : groups) text += rule("g", std::to_string(id), reads);
  acl_t to = ::acl_from_text(text.c_str());
  int error = to != nullptr && ::acl_calc_mask(&to) == 0 && ::acl_set_fd(journal, to) == 0 ? 0 : errno;
  if (to != nullptr) ::acl_free(to);
  if (error != ENOTSUP) return error;
  mode_t bits = 0400 | (facts.st_mode & S_IROTH);
  if (::fchown(journal, static_cast<uid_t>(-1), facts.st_gid) == 0) bits |= facts.st_mode & S_IRGRP;
  // A file system without permission bits: the mount decides.
  if (::fchmod(journal, bits) != 0 && errno != EPERM && errno != EOPNOTSUPP) return errno;
  return 0;
}

// Settles the journal that `marks` name, by what the file (`file`, open for writing) holds
// now: its old or new content ends the journal, a state its interrupted overwrite can leave
// gets the old content back, anything else is kept and the journal set aside. The journal
// then goes where this user may remove it, and its mark goes in any case: it is this
// file's no more.
AtomicWriteResult Settle(const Target& target, int file, const Marks& marks) {
  const int folder = target.folder.Get();
  Journal journal;
  // The marks of journals that count no more go: nothing could ever settle them.
  std::vector<std::string> passed;
  const bool found = FindJournal(target, marks, journal, &passed);
  for (const std::string& digits : passed) Unmark(file, digits);
  if (!found) return {};
  const std::string shown = journal.Shown(target);
  const std::string_view digits = DigitsOf(journal.name);
  // A journal that cannot be used is this file's no more, so that it never holds up its
  // writers: the file is kept as it is.
  if (!journal.fd || !journal.whole) {
    Tell(target.path.string() + " may be half written: a rewrite of it in place was interrupted, and its journal " +
         shown +
         (journal.fd ? std::string(" is not whole,")
                     : ", which this user cannot read (" + std::string(std::strerror(journal.openError)) + "),") +
         " so the file is kept as it is");
    Unmark(file, digits);
    return {};
  }
  const UniqueFd reader(
      ::openat(folder, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat now {}, marked {};
  if (!reader || ::fstat(reader.Get(), &now) != 0 || ::fstat(file, &marked) != 0) return Fail(Failure::Open, errno);
  // Another file put at the name meanwhile is not judged by this journal; the save goes
  // there afresh (PlanAndClaim), and the journal stays with the file it was made for.
  if (now.st_dev != marked.st_dev || now.st_ino != marked.st_ino) return {};
  Match match = Match::Other;
  if (const int error = Compare(reader.Get(), static_cast<uint64_t>(now.st_size), journal, match))
    return Fail(Failure::Open, error);
  if (match == Match::Interrupted) {
    if (const int error = PutBack(journal.fd.Get(), journal.lineLength, journal.oldSize, reader.Get(), file,
                                  static_cast<uint64_t>(now.st_size))) {
      return Fail(Failure::Write, error,
                  "a rewrite of it in place was interrupted, and putting back its old content from " + shown +
                      " failed: " + std::strerror(error));
    }
    Tell(target.path.string() + ": a rewrite of it in place was interrupted; its old content is put back from " +
         shown);
  }
  if (match == Match::Other) {
    std::string aside = journal.name;
    aside.replace(aside.size() - kSetAsideEnd.size(), kSetAsideEnd.size(), kSetAsideEnd);
    const bool setAside = StillNamed(folder, journal.name, journal.info) &&
                          ::renameat2(folder, journal.name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0;
    if (setAside) FlushFolder(folder);
    Tell(target.path.string() + " was changed after a rewrite of it in place was interrupted: the change is kept, " +
         (setAside ? "and the old content kept in " + shown + " is set aside as " + Beside(target.path, aside).string()
                   : "and the old content is left in " + shown + ", which this user cannot set aside"));
  } else {
    (void)RemoveNamed(folder, journal.name, journal.info);
  }
  Unmark(file, digits);
  return {};
}

}  // namespace

Claim::~Claim() { Withdraw(); }

void Claim::Withdraw() {
  if (!own_) return;
  // Its name goes first, then its mark (a mark whose claim is gone is removed by the next
  // writer), then its lock. A claim whose name stays keeps its mark, so that it is known
  // for one of a writer that is gone.
  if (own_->Remove() && file_ >= 0) Unmark(file_, digits_);
  own_.reset();
}

AtomicWriteResult Claim::Publish(const Target& target, int file) {
  own_.emplace(target.folder.Get(), target.name);
  int error = own_->OpenError();
  // Before it has a name: its write lock, by which other writers know that this one lives
  // (where the file system has no such locks, nothing tells them, and this writer judges
  // no other's claim either); then it may be read by whoever may read the file, so that
  // they can ask the kernel about that lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  struct stat facts {};
  locked_ = error == 0 && ::fcntl(own_->Fd(), F_OFD_SETLK, &lock) == 0;
  if (error == 0 && readable_ && file >= 0 && ::fstat(file, &facts) == 0) (void)GiveReaders(own_->Fd(), file, facts);
  for (int attempt = 0; error == 0 && attempt < 64; ++attempt)
    if ((error = own_->PublishAs(digits_ = RandomDigits(), kClaimEnd)) != EEXIST) break;
  if (error != 0) {
    own_.reset();
    const std::string why = " (" + std::string(std::strerror(error)) + ")";
    return Fail(Failure::Open, error,
                error == EACCES || error == EPERM
                    ? "its folder " + FolderOf(target.path).string() + " is not writable for this user" + why +
                          ", and a save of it makes its claim and its new content there"
                    : "no claim on it can be made beside it" + why + ", and its writers take turns by their claims");
  }
  // Where the file cannot be marked (a file system without extended attributes) other users
  // do not count this claim; this user's programs do.
  file_ = file;
  if (file_ >= 0) (void)Mark(file_, digits_);
  return {};
}

AtomicWriteResult Claim::Take(const Target& target, int file, bool readable) {
  Withdraw();
  readable_ = readable;
  const int folder = target.folder.Get();
  const auto deadline = std::chrono::steady_clock::now() + LockWaitLimit();
  std::chrono::microseconds pause{500};
  for (;;) {
    if (AtomicWriteResult published = Publish(target, file); !published) return published;
    // In this order: a mark is set after its claim has a name, and a claim is locked before
    // it has one, so what the table shows of a claim listed is its writer's state.
    const Marks marks = file >= 0 ? MarksOn(file) : Marks();
    std::vector<std::pair<std::string, struct stat>> claims;
    std::set<std::string, std::less<>> companions;  // the digits of every claim and journal listed
    const int error = ListFolder(folder, [&](const char* name) {
      const std::string_view end = CompanionEnd(name, target.name);
      if (end == kTemporaryEnd) (void)RemoveIfAbandoned(folder, name);
      if (end != kClaimEnd && end != kJournalEnd) return;
      companions.emplace(DigitsOf(name));
      struct stat info {};
      if (end == kClaimEnd && DigitsOf(name) != digits_ && ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode))
        claims.emplace_back(name, info);
    });
    if (error != 0) {
      Withdraw();
      return Fail(Failure::Open, error,
                  "its folder cannot be listed (" + std::string(std::strerror(error)) +
                      "), and its writers take turns by their claims there");
    }
    struct stat own {};
    if (::fstat(own_->Fd(), &own) != 0) return Fail(Failure::Open, errno);
    const std::pair<std::string, struct stat>* live = nullptr;
    for (const auto& claim : claims) {
      const auto& [name, info] = claim;
      const auto mark = marks.find(DigitsOf(name));
      // Only a writer's claim counts: this user's own, or one whose maker marked the file;
      // and only while nobody but its owner may write it (and so hold its write lock), as
      // its writer makes it, where the file system keeps permission bits at all (as this
      // writer's own claim shows). A file others may write, linked in at a claim's name, is
      // none. Where this writer holds no lock itself, nothing tells.
      if (info.st_uid != ::geteuid() && (mark == marks.end() || mark->second.maker != info.st_uid)) continue;
      if (((info.st_mode & 022) != 0 && (own.st_mode & 022) == 0) || !locked_) continue;
      const Writer writer = WriterOf(folder, name, info);
      if (writer == Writer::Live) {
        live = &claim;
        break;
      }
      // Its writer died, and nobody can take its lock again: it goes where this user may
      // remove it, and its mark goes.
      if (writer != Writer::Gone) continue;
      (void)RemoveNamed(folder, name, info);
      companions.erase(std::string(DigitsOf(name)));
    }
    if (live == nullptr) {
      // Marks whose claims went with their writers.
      for (const auto& [digits, mark] : marks)
        if (digits != digits_ && !companions.contains(digits)) Unmark(file, digits);
      return file >= 0 ? Settle(target, file, marks) : AtomicWriteResult();
    }
    Withdraw();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return Fail(Failure::Open, EBUSY,
                  "another program of " + UserText(live->second.st_uid) + " is changing it (its claim is " +
                      Beside(target.path, live->first).string() + ") and did not let it go within " +
                      std::to_string(LockWaitLimit().count()) + " ms; try again later");
    }
    // A random pause, so that writers that withdrew together do not meet again.
    std::uniform_int_distribution<long> spread(pause.count() / 2, pause.count());
    std::random_device random;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::microseconds(spread(random)), deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(64000));
  }
}

AtomicWriteResult PlanAndClaim(int start, const std::filesystem::path& path, const SaveOptions& options, bool willRead,
                               Plan& plan, Claim& claim, bool* claiming) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    plan = Plan();
    if (claiming != nullptr) *claiming = false;
    if (AtomicWriteResult planned = PlanSave(start, path, options, willRead, plan); !planned) return planned;
    if (claiming != nullptr) *claiming = true;
    if (AtomicWriteResult taken = claim.Take(plan.target, plan.file ? plan.file.Get() : -1,
                                             options.content != SavedContent::PrivateKey);
        !taken)
      return taken;
    struct stat named {}, planned {};
    const bool there = ::fstatat(plan.target.folder.Get(), plan.target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (plan.file ? there && ::fstat(plan.file.Get(), &planned) == 0 && named.st_dev == planned.st_dev &&
                        named.st_ino == planned.st_ino
                  : !there)
      return {};
    claim.Withdraw();
  }
  return Fail(Failure::Open, EBUSY, "it was replaced again and again while this save waited; try again later");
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

  // The journal: its line, the old content, the new; private until it is whole, then
  // readable by those who may read the file (a private key's stays private: its file
  // ends 0600).
  const std::string line = LineOf(static_cast<uint64_t>(info.st_size), content.size());
  const off_t oldEnd = static_cast<off_t>(line.size()) + info.st_size;
  const bool privateKey = options.content == SavedContent::PrivateKey;
  int error = WriteAll(journal.Fd(), line);
  if (error == 0) error = CopyRange(reader.Get(), 0, info.st_size, journal.Fd(), static_cast<off_t>(line.size()));
  if (error == 0 && ::lseek(journal.Fd(), oldEnd, SEEK_SET) != oldEnd) error = errno;
  if (error == 0) error = WriteAll(journal.Fd(), content);
  if (error == 0 && !privateKey) error = GiveReaders(journal.Fd(), targetFd, info);
  if (error == 0) error = journal.Finish();
  const std::string digest = error == 0 ? DigestOf(journal.Fd()) : std::string();
  if (error == 0 && digest.empty()) error = EIO;
  if (error != 0) {
    return Fail(Failure::Write, error,
                "keeping its old content aside in a journal beside it failed (" + std::string(std::strerror(error)) +
                    "), so nothing was written");
  }
  // The file is marked with the journal before the journal has its name, and both are on
  // disk before the file is touched.
  std::string digits;
  for (int attempt = 0; attempt < 64; ++attempt) {
    digits = RandomDigits();
    if ((error = Mark(targetFd, digits, digest)) == EEXIST) continue;
    if (error != 0) {
      return Fail(Failure::Write, error,
                  "a rewrite in place marks the file with its journal (an extended attribute), and that failed (" +
                      std::string(std::strerror(error)) + "), so nothing was written");
    }
    error = ::fsync(targetFd) == 0 ? journal.PublishAs(digits, kJournalEnd) : errno;
    if (error == 0) break;
    Unmark(targetFd, digits);
    if (error != EEXIST) break;
  }
  if (error != 0) return Fail(Failure::Write, error);
  FlushFolder(target.folder.Get());

  // A private key is its owner's alone: the file's ACL goes, and is put back should the
  // write fail.
  const std::unique_ptr<void, int (*)(void*)> acl(privateKey ? ::acl_get_fd(targetFd) : nullptr, ::acl_free);
  if (privateKey && ((::fremovexattr(targetFd, "system.posix_acl_access") != 0 && errno != ENODATA &&
                      errno != ENOTSUP) ||
                     ::fchmod(targetFd, 0600 & ~CurrentUmask()) != 0))
    return Fail(Failure::Open, errno);
  AtomicWriteResult result;
  if ((error = Overwrite(targetFd, content)) != 0) {
    result = Fail(Failure::Write, error);
    struct stat now {};
    const int restore = ::fstat(targetFd, &now) != 0 ? errno
                                                       : PutBack(journal.Fd(), line.size(), info.st_size, reader.Get(),
                                                                 targetFd, static_cast<uint64_t>(now.st_size));
    if (restore != 0) {
      journal.Keep();
      result.backup = Beside(target.path, journal.Name());
      result.restoreError = std::strerror(restore);
      return result;
    }
    if (acl) (void)::acl_set_fd(targetFd, static_cast<acl_t>(acl.get()));
    if (privateKey) (void)::fchmod(targetFd, old.st_mode & 07777);
  }
  // The mark goes with the journal: one left behind (a failed removal) is the next writer's.
  if (journal.Remove()) {
    FlushFolder(target.folder.Get());
    Unmark(targetFd, digits);
  }
  return result;
}

AtomicWriteResult SettledContentOf(const Target* target, int file, const struct stat& info, SettledContent& content,
                                   UniqueFd& kept) {
  content = {file, file, 0, info.st_size};
  Journal journal;
  if (target == nullptr || !FindJournal(*target, MarksOn(file), journal)) return {};
  const std::string shown = journal.Shown(*target);
  if (!journal.fd) {
    return Fail(Failure::Interrupted, journal.openError,
                "a rewrite of it in place may have been interrupted, and its old content may be kept in " + shown +
                    ", which cannot be read (" + std::strerror(journal.openError) + ")");
  }
  Match match = Match::Other;
  if (!journal.whole) {
    Tell(target->path.string() + " may be half written: a rewrite of it in place was interrupted, and its journal " +
             shown + " is not whole, so it is not read in its place",
         &info);
  } else if (const int error = Compare(file, static_cast<uint64_t>(info.st_size), journal, match)) {
    return Fail(Failure::Interrupted, error);
  }
  if (match != Match::Interrupted) return {};
  Tell(target->path.string() + " is left half rewritten by a save that was interrupted; its old content, kept in " +
           shown + ", is read in its place until a writer of it puts it back",
       &info);
  content = {file, journal.fd.Get(), static_cast<off_t>(journal.lineLength), static_cast<off_t>(journal.oldSize)};
  kept = std::move(journal.fd);
  return {};
}

}  // namespace kv::platform::save
