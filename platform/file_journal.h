// The rewrite in place of a file whose owner or group a new file could not keep, under a
// journal that holds the old content until the new one is on disk; and the roll-back of
// a journal that a writer which died left behind.
//
// A journal is ".<name>.<8 random hex digits>.bak" beside the file, so nobody can take its
// name in advance. It starts with one line that ties it to the very file it belongs to and
// to its writer:
//   "KV520 rewrite journal 1 dev=<n> ino=<n> birth=<s>.<ns>|- generation=<n>|- size=<n> writer=<uid>"
// (the file's device and inode, its birth time, or its generation where the file system
// keeps no birth time, the length of the old content that follows, and the writer's uid);
// the old content follows. Such a journal is put back only into that file, only while
// it is whole, has one name and belongs to the writer it names, and only where that writer
// may write the file (so that it gives nobody a power they lack).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "save_target.h"

namespace kv::platform::save {

// Whether `folder` holds a file named like a journal of the file `name`.
bool HasJournals(int folder, const std::string& name);

// Puts back the old content that a journal of the target (`info`, open for writing as
// `targetFd`, or -1 where this user may not write it) holds, when its writer is gone, and
// removes the journal (or, where this user may not remove it, empties it); waits at most
// LockWaitLimit() for a writer still at work. Nothing to do when there is no journal of
// this file. A journal of an earlier file of that name is set aside (renamed to end in
// ".old") where this user may; one that cannot be trusted is left alone, and this user is
// told that the file may be half written and where its old content is. What is put back or
// set aside is told on standard error ("kv520: ...").
AtomicWriteResult RollBackJournal(const Target& target, int targetFd, const struct stat& info);

// Rewrites the target (`targetFd` open for writing, `old` its fstat) with `content`, one
// rewrite in place of it at a time (its writer holds an flock on the target): its old
// content is streamed after the journal's line into `journal` (a fresh companion file),
// which gets the target's group and bits for its readers and is published under a fresh
// journal name once whole and flushed; then the target is overwritten and the journal
// removed. A failed write puts the old content back from the journal; where that fails too
// the journal stays and the result names it. A target longer than
// `options.largestOldContent` is refused first, and so is one on a file system that cannot
// tell it from another file put in its place.
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal);

}  // namespace kv::platform::save
