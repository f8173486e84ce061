// The pieces the saves of platform/atomic_file.h are made of: the file a path really names
// (links followed only where that is safe), the private companion files made beside it,
// and checked copies and writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/unique_fd.h"

namespace kv::platform::save {

using Failure = AtomicWriteResult::Failure;

AtomicWriteResult Fail(Failure failure, int error, std::string reason = {});

// The file a save really writes, as its opened folder and its name there.
struct Target {
  UniqueFd folder;
  std::string name;
  std::filesystem::path path;  // for messages
};

// Finds the file that `name` in the folder `start` names: symbolic links (also one that
// names a file not made yet), on the way to a folder as for the file itself, are followed
// only where MayFollowLink allows. `shown` names the file in messages. The folder found is
// opened for reading where it may be read, else as a place names are looked up in.
AtomicWriteResult Resolve(int start, const std::string& name, const std::filesystem::path& shown, Target& target);

// The folder `dir`, opened from `base` (AT_FDCWD: the working folder) one name at a time,
// each relative to the folder before, following links by Resolve's rules.
AtomicWriteResult OpenFolder(int base, const std::filesystem::path& dir, UniqueFd& folder);
// The folder a path lies in (".", for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Whether the opened folder is a process's folder of open descriptors (/proc/<pid>/fd):
// its entries name open files, not paths, and are opened, never followed by their text.
// Resolve stops at such an entry, so a save refuses it and an output opens it.
bool IsDescriptorFolder(int folder);

// Resolve of the path's name in the path's folder, opened by OpenFolder.
AtomicWriteResult ResolvePath(int base, const std::filesystem::path& path, Target& target);

// The companion files of a target are named ".<name>.<8 hex digits><end>" beside it, with
// eight random lower-case hex digits, where <name> is as much of the target's name as fits
// NAME_MAX: temporary files, claims and journals (file_journal.h), and journals set aside.
inline constexpr std::string_view kTemporaryEnd = ".tmp";
inline constexpr std::string_view kClaimEnd = ".lck";
inline constexpr std::string_view kJournalEnd = ".bak";
inline constexpr std::string_view kSetAsideEnd = ".old";
// Eight fresh random hex digits.
std::string RandomDigits();
// The companion name of `target` with `digits` and `end`.
std::string CompanionName(const std::string& target, std::string_view digits, std::string_view end);
// The end (one of the above) of a companion name of `target` (empty: of any file), or
// an empty view where `entry` is none.
std::string_view CompanionEnd(std::string_view entry, const std::string& target);
// The digits of a companion name.
inline std::string_view DigitsOf(std::string_view entry) { return entry.substr(entry.size() - 12, 8); }

// Calls `each` with every name in `folder`; 0, or the errno of a listing that failed.
int ListFolder(int folder, const std::function<void(const char* name)>& each);

// Removes `name` from `folder` when it is a regular file of this user's that no writer holds
// locked: its writer is gone and can never finish it. Whether it went.
bool RemoveIfAbandoned(int folder, const char* name);

// Removes the temporary files of any file in `folder` that are this user's and that no
// writer holds locked: their writers are gone. Answers how many.
int RemoveAbandonedTemporaryFiles(int folder);

// A private temporary file beside the target, made 0600 and flock'ed before anyone else
// can reach it: where the file system allows, it is made without a name (O_TMPFILE) and
// gets one only when it is put in place, so that a writer killed before leaves nothing;
// elsewhere it is made under a random ".tmp" name with O_EXCL and O_NOFOLLOW and locked at
// once without waiting, and a name that another locked first is given up for another. The
// lock tells others that its writer is alive. The file goes when this object goes,
// unless it has been renamed over the target or kept.
class CompanionFile {
 public:
  CompanionFile(int folder, const std::string& target);
  CompanionFile(const CompanionFile&) = delete;
  CompanionFile& operator=(const CompanionFile&) = delete;
  ~CompanionFile();

  // errno when the file could not be made, else 0.
  int OpenError() const { return openError_; }
  int Fd() const { return fd_.Get(); }
  // Its name beside the target once it has one.
  const std::string& Name() const { return name_; }

  // Flushes, and checks a close as well (some file systems report a failed write only
  // there); the file itself stays open, and locked, until its name is gone.
  int Finish() const;
  // Puts the file in place as `to`: over the file of that name with `replace`, else only
  // where that name is free (EEXIST).
  int RenameTo(const std::string& to, bool replace);
  // Puts the file in place as its target's companion with `digits` and `end`, only where
  // that name is free (EEXIST); 0 or errno.
  int PublishAs(std::string_view digits, std::string_view end);
  // The file stays when this object goes.
  void Keep() { gone_ = true; }
  // The file's name goes now (the file is still open, and locked, until this object goes);
  // whether it went.
  bool Remove();

 private:
  // A second name `to` for the open file, only where that name is free; 0 or errno.
  int LinkAs(const std::string& to) const;

  int folder_;
  std::string target_;
  std::string name_;  // empty while the file has no name
  UniqueFd fd_;
  int openError_ = 0;
  bool gone_ = false;
};

// A save planned: where it writes, the file there open for writing (none for a file not
// made yet, with `old` its status) and the way it keeps the file's owner and group.
struct Plan {
  Target target;
  UniqueFd file;
  struct stat old {};
  SaveWay way = SaveWay::Replace;
};
// Plans the save of `path.filename()` in the folder `start`: every refusal comes here, before
// anything is made beside the file. `willRead`: the caller reads the file before it saves
// into it (a change of its content), as SaveOptions::readFrom tells of a file read before.
AtomicWriteResult PlanSave(int start, const std::filesystem::path& path, const SaveOptions& options, bool willRead,
                           Plan& plan);
// Carries out a planned save, under this writer's claim on its target (file_journal.h).
AtomicWriteResult CarryOut(Plan& plan, std::string_view content, const SaveOptions& options);

// `content` written whole at the descriptor's position; 0 or errno (ENOSPC for a write
// that wrote nothing).
int WriteAll(int fd, std::string_view content);
// `length` bytes of `from` from `fromStart` on (fewer where it ends first) as the content
// of `to` after its first `toStart` bytes, streamed, `to` cut to their end and flushed to
// disk; 0 or errno.
int CopyRange(int from, off_t fromStart, off_t length, int to, off_t toStart = 0);
// `content` as the whole content of `fd`, flushed to disk; 0 or errno.
int Overwrite(int fd, std::string_view content);

// Gives `to` the extended attributes of `from` and no others, but the marks of file_journal.h
// and the security labels the system sets itself: with `withAcl`, the access ACL too (which
// sets the group bits of its mode), else `to` keeps the plain bits it has. 0, or the errno
// of the first that could not be read or set, with its name in `name`.
int CopyExtendedAttributes(int from, int to, bool withAcl, std::string& name);

// Makes a rename or removal durable. Its failure is not reported: the change is made, and
// a caller told "failed" would wrongly believe it was not.
void FlushFolder(int folder);

// The process's umask, read without changing it.
mode_t CurrentUmask();

// The folder facts of an opened folder; false with errno when it cannot be examined.
bool FolderFactsOf(int folder, FolderFacts& facts);

}  // namespace kv::platform::save
