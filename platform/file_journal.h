// Claims and journals: how the writers of a file exclude each other while one of them
// changes it, and how a rewrite in place that was interrupted is undone.
//
// A claim is a companion file ".<name>.<8 random hex digits>.lck" beside the file; a
// journal, ".<name>.<8 random hex digits>.bak", is a claim that also keeps the file's old
// content and its new one while the file is overwritten. Each is made private and
// flock'ed by its writer before it has a name, so no claim or journal is ever seen
// unlocked while its writer lives, and starts with one line:
//   "KV520 claim 2 <the file's whole name in hex> <writer uid>"
//   "KV520 journal 2 <the file's whole name in hex> <writer uid> <old size> <new size>"
// followed, in a journal, by the old content and then the new one. Its group is the
// file's where the writer may give it that group, and it may be read and written by
// exactly the classes that may both read and write the file.
//
// Only what a user who may write the file made counts: a regular file with one name,
// that user's, whose line names this very file and that user. Anything else beside the
// file, under any name, is passed over unopened and never blocks or changes it.
//
// A writer publishes its claim, then lists the folder: another live claim or journal (its
// writer holds its lock) of the file makes it withdraw, pause a random, growing time and
// try again, at most LockWaitLimit() in all. Of two writers that both went ahead, the one
// that listed later would have seen the other's claim, so one change runs at a time. A
// claim nobody holds is left by a writer that died: it is removed. Where the file system
// has no locks, nothing tells a live writer from a dead one, and claims do not exclude.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "save_target.h"

namespace kv::platform::save {

// A journal of the target that a listing showed and whose writer is gone, open and
// flock'ed so that nothing else handles it meanwhile (or not open, with `openError`).
struct Journal {
  std::string name;
  UniqueFd fd;
  int openError = 0;
  struct stat info {};
  uint64_t lineLength = 0;
  uint64_t oldSize = 0;
  uint64_t newSize = 0;
};

// This writer's claim on a target, withdrawn when the object goes.
class Claim {
 public:
  Claim() = default;
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim();

  // Waits, at most LockWaitLimit(), until no other writer's journal of the target is
  // live, and with `publish` no other writer's claim either, this writer's own claim
  // being published first and held from then on. `file` is the target's stat (nullptr
  // for a file not made yet: then its folder's writers count, or in a sticky folder only
  // this user and root). A thread that holds a claim on the target already publishes
  // none again. The dead journals of the target that the last listing showed go to
  // `journals`. A listing that fails is a failure only with `publish`.
  AtomicWriteResult Take(const Target& target, const struct stat* file, bool publish, std::vector<Journal>& journals);

 private:
  void Withdraw();

  std::optional<CompanionFile> own_;
};

// Settles the target's `journals` (from Claim::Take, under a claim where this user may
// write the file; `fileFd` open for writing, else -1, and `file` its stat), each by what
// the file holds now. Equal to the journal's new content (the rewrite finished) or its old
// one: the journal is removed. A state the interrupted overwrite can leave (as long as
// one of the two, or between them, and each byte the old or the new one's at its place):
// the old content is put back and the journal removed; without `fileFd` that is a
// failure that says who can. Anything else is a later change: it is kept, and the journal
// set aside as ".old" where this user may rename it. A journal that cannot be read, or is
// not whole, is told of. What is put back or set aside is told on standard error.
AtomicWriteResult Settle(const Target& target, int fileFd, const struct stat& file, std::vector<Journal>& journals);

// Rewrites the target (`targetFd` open for writing, `old` its fstat) with `content`, under
// this writer's claim: its old content and `content` are streamed into `journal` (a fresh
// companion file), which is published as a journal once whole and flushed; then the target
// is overwritten and the journal removed. A failed write puts the old content back from
// the journal; where that fails too the journal stays and the result names it. A target
// longer than `options.largestOldContent` is refused first.
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal);

}  // namespace kv::platform::save
