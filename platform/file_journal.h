// Claims and journals beside a file: one writer of the file changes it at a time, and a
// rewrite in place that was interrupted is undone only while the file is what it left.
//
// A claim ".<name>.<8 random hex digits>.lck", and a journal ".<name>.<8 random hex
// digits>.bak" that also keeps the old and the new content, are made private and flock'ed
// by their writer before they have a name, and start with a line that names the file by
// its whole name and the writer ("KV520 claim 2 <name in hex> <uid>", "KV520 journal 2
// <name in hex> <uid> <old size> <new size>"). Only those of users who may write the file
// count; anything else beside it is never opened. A writer publishes its claim and then
// lists the folder: another live claim or journal of the file (its writer holds its lock)
// makes it withdraw, pause a random, growing time and try again, so that of two writers the
// later one to list sees the other. docs/folders-and-settings.md tells the rest.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "save_target.h"

namespace kv::platform::save {

// This writer's claim on a target, withdrawn when the object goes.
class Claim {
 public:
  Claim() = default;
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim();

  // Waits, at most LockWaitLimit(), until no other writer's journal of the target is live,
  // and with `claim` no other writer's claim either, having published this writer's own
  // (once for each thread). Then settles the journals that writers which died left, where
  // `file` (the target's stat; nullptr for a file not made yet) has any: under a claim, by
  // what the file holds now, through `writable` (the target open for writing; where it is
  // empty, it is opened here, and left empty where this user may not write the file). What
  // is put back or set aside is told on standard error. A folder that cannot be listed is
  // a failure only with `claim`.
  AtomicWriteResult Take(const Target& target, const struct stat* file, bool claim, UniqueFd& writable);

 private:
  AtomicWriteResult Publish(const Target& target, const struct stat& facts);
  void Withdraw();

  std::optional<CompanionFile> own_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Rewrites the target (`targetFd` open for writing, `old` its fstat) with `content`, under
// this writer's claim: its old content and `content` are streamed into `journal` (a fresh
// companion file), which is published as a journal once whole and flushed; then the target
// is overwritten and the journal removed. A failed write puts the old content back from
// the journal; where that fails too the journal stays and the result names it. A target
// longer than `options.largestOldContent` is refused first.
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal);

}  // namespace kv::platform::save
