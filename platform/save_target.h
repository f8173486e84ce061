// The pieces the saves of platform/atomic_file.h are made of: the file a path really names
// (links followed only where that is safe), the private companion files made beside it,
// and checked copies and writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// ".<name>.xxxxxxxx<end>" beside the target, where <name> is as much of the target's name
// as fits NAME_MAX.
inline constexpr std::string_view kTemporaryEnd = ".tmp";
inline constexpr std::string_view kJournalEnd = ".bak";
std::string CompanionName(const std::string& target, unsigned number, std::string_view end);
bool IsTemporaryFileName(std::string_view entry);
// The names in `folder` of the companion files of `target` that end in `end`.
std::vector<std::string> CompanionNamesOf(int folder, const std::string& target, std::string_view end);
// Removes the temporary files of `target` (or, with an empty `target`, of any file) in
// `folder` that no writer holds locked: their writers are gone. Answers how many.
int RemoveAbandonedTemporaryFiles(int folder, const std::string& target);

// A private temporary file beside the target, made 0600 and flock'ed before anyone else
// can reach it: where the file system allows, it is made without a name (O_TMPFILE) and
// gets one only when it is put in place, so that a writer killed before leaves nothing;
// elsewhere it is made under a random name with O_EXCL and O_NOFOLLOW and locked at once
// without waiting, and a name that another locked first is given up for another. The
// lock tells savers clearing abandoned files that its writer is alive. The file goes
// when this object goes, unless it has been renamed over the target or kept.
class CompanionFile {
 public:
  CompanionFile(int folder, const std::string& target, std::string_view end);
  CompanionFile(const CompanionFile&) = delete;
  CompanionFile& operator=(const CompanionFile&) = delete;
  ~CompanionFile();

  // errno when the file could not be made, else 0.
  int OpenError() const { return openError_; }
  int Fd() const { return fd_.Get(); }

  // Flushes, and checks a close as well (some file systems report a failed write only
  // there); the file itself stays open, and locked, until its name is gone.
  int Finish() const;
  // Puts the file in place as `to`: over the file of that name with `replace`, else only
  // where that name is free (EEXIST).
  int RenameTo(const std::string& to, bool replace);
  // The file stays when this object goes.
  void Keep() { gone_ = true; }
  // The file's name goes now (the file is still open, and locked, until this object goes).
  void Remove();

 private:
  // A random free name beside the target, made for the open file; 0 or errno.
  int LinkUnderNewName();
  // A second name `to` for the open file, only where that name is free; 0 or errno.
  int LinkAs(const std::string& to) const;

  int folder_;
  std::string target_;
  std::string_view end_;
  std::string name_;  // empty while the file has no name
  UniqueFd fd_;
  int openError_ = 0;
  bool gone_ = false;
};

// `content` written whole at the descriptor's position; 0 or errno (ENOSPC for a write
// that wrote nothing).
int WriteAll(int fd, std::string_view content);
// The whole content of `from` (read from its start) as the whole content of `to`, streamed,
// flushed to disk; 0 or errno.
int CopyWhole(int from, int to);
// The content of `from` after its first `fromStart` bytes as the content of `to` after its
// first `toStart` bytes, streamed, `to` cut to its end and flushed; 0 or errno.
int CopyFrom(int from, off_t fromStart, int to, off_t toStart);
// `content` as the whole content of `fd`, flushed to disk; 0 or errno.
int Overwrite(int fd, std::string_view content);

// Makes a rename or removal durable. Its failure is not reported: the change is made, and
// a caller told "failed" would wrongly believe it was not.
void FlushFolder(int folder);

// The process's umask, read without changing it.
mode_t CurrentUmask();
// `mode`'s read and write bits, with read added for every class that may write: the bits
// of a file beside a shared file (its journal, its lock) that everyone who may write the
// shared file must be able to open.
mode_t ReadableByWriters(mode_t mode);

// Read and write for exactly the classes (owner, group, others) that `mode` lets write: the
// bits of a lock beside a shared file, which only those who may write the file may take.
mode_t UsableByWritersOnly(mode_t mode);

// The folder facts of an opened folder; false with errno when it cannot be examined.
bool FolderFactsOf(int folder, FolderFacts& facts);

}  // namespace kv::platform::save
