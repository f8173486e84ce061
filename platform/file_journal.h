// The rewrite in place of a file whose owner or group a new file could not keep, under a
// journal that holds the old content until the new one is on disk; and the roll-back of
// a journal that a writer which died left behind.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "save_target.h"

namespace kv::platform::save {

// The journal of the file `name` whose inode is `inode`: ".<name>.<8 hex digits>.bak",
// the digits from the inode number, so that a rewrite of the same file by another program
// finds it, and a journal never applies to another file put in that file's place.
std::string JournalName(const std::string& name, ino_t inode);

// Puts back the old content that the journal of the target (`info`, open for writing as
// `targetFd`, or -1 where this user may not write it) holds, when its writer is gone, and
// removes the journal; waits at most LockWaitLimit() for a writer still at work. Nothing
// to do when there is no journal, or only one this file's writers cannot have made (in a
// sticky folder, another user's than the file's owner, this user and root).
AtomicWriteResult RollBackJournal(const Target& target, int targetFd, const struct stat& info);

// Rewrites the target (`targetFd` open for writing, `old` its fstat) with `content`: its
// old content is streamed into `journal` (a fresh companion file), which gets the target's
// group and bits for its readers and is published under JournalName once whole and
// flushed; then the target is overwritten and the journal removed. A failed write puts the
// old content back from the journal; where that fails too the journal stays and the result
// names it. A target longer than `options.largestOldContent` is refused first.
AtomicWriteResult RewriteInPlace(const Target& target, int targetFd, const struct stat& old, std::string_view content,
                                 const SaveOptions& options, CompanionFile& journal);

}  // namespace kv::platform::save
