// Claims and journals beside a file, and the marks on the file that make them count: one
// writer of a file changes it at a time, and a rewrite in place that was interrupted is
// put back by a writer, or read past by a reader, only while the file is what it left.
//
// - A claim ".<name>.<8 random hex digits>.lck" tells that a writer is at work on the file.
//   Its writer takes a write lock on it (an open file description lock) before it has a
//   name, and lets those who may read the file read it; nobody else may write it, so only
//   its writer can hold that lock. Whether its writer lives is asked of the kernel for that
//   claim: another writer opens it for reading and asks whether a write lock is on it.
// - A mark is an extended attribute "user.kv520.<the same digits>" on the file itself, whose
//   value is its maker's uid. Setting one needs write permission on the file, which the
//   kernel judges (owner, mode bits, ACL, groups): a mark is the kernel's word that its maker
//   may write the file. Another user's claim counts only where the file carries its mark
//   (this user's own always count), and a journal only where the file carries its mark.
// - A writer publishes its claim, marks the file, and then lists the folder: another live
//   claim that counts makes it withdraw, pause a random, growing time and try again, so
//   that of two writers the later one to list sees the other.
// - A journal ".<name>.<digits>.bak" holds the line "KV520 journal 3 <old size> <new size>",
//   the old content and the new. docs/folders-and-settings.md tells the rest.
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

  // Publishes this writer's claim on the target and waits, at most LockWaitLimit(), until
  // no other writer's claim counts; `file` is the target open for writing (its marks are
  // read and set there), or -1 for a file not made yet. Then settles the journal that the
  // file's marks name, by what the file holds now (told on standard error). Claims and
  // marks of writers that died are removed where this user may.
  // `readable`: the claim may be read by whoever may read the file, so that the programs
  // of its other writers can ask after its lock; else (a private key, which no other user
  // writes) it is this writer's alone.
  AtomicWriteResult Take(const Target& target, int file, bool readable = true);
  // Takes the claim back (before `file` is closed).
  void Withdraw();

 private:
  AtomicWriteResult Publish(const Target& target, int file);

  std::optional<CompanionFile> own_;
  std::string digits_;
  int file_ = -1;
  bool locked_ = false;    // the claim carries this writer's write lock
  bool readable_ = true;   // as Take's `readable`
};

// Plans the save of `path.filename()` in the folder `start` (PlanSave) and takes `claim` on
// it; again where the file at its name was replaced meanwhile, since another user's claim
// counts only by its mark on the very file that is there. `claiming`, when given, tells
// whether a failure is the claim's (the plan's refusals come first).
AtomicWriteResult PlanAndClaim(int start, const std::filesystem::path& path, const SaveOptions& options, bool willRead,
                               Plan& plan, Claim& claim, bool* claiming = nullptr);

// Rewrites the target (`targetFd` open for writing, `old` its fstat) with `content`, under
// this writer's claim: its old content and `content` are streamed into `journal` (a fresh
// companion file), the file is marked with it and it is published once whole and flushed;
// then the target is overwritten and the journal removed. A failed write puts the old
// content back from the journal; where that fails too the journal stays and the result
// names it.
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal);

// What a reader takes of the file open as `file` (its status `info`), which lies in
// `target` (nullptr where that is not known: then the file as it is): the file itself, or
// the old content of the journal its marks name where the file is what that journal's
// interrupted rewrite left. `journal` keeps that journal open. Changes nothing. Fails
// (Failure::Interrupted) where such a journal cannot be read.
AtomicWriteResult SettledContentOf(const Target* target, int file, const struct stat& info, SettledContent& content,
                                   UniqueFd& journal);

}  // namespace kv::platform::save
