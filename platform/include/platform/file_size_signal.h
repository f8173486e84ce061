// SIGXFSZ while the kit saves files, and in the programs the kit starts.
//
// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which ends the
// program by default. While it saves, the kit ignores the signal, so that such a write
// fails with EFBIG and the save ends with the old file kept. An ignored signal stays
// ignored across exec: every program the kit starts gets back the disposition the process
// had before the kit changed it.
#pragma once

#include <spawn.h>

namespace kv::platform {

// Ignores SIGXFSZ from now on, once per process; a handler the program set itself, or a
// signal ignored already, is left as it is.
void IgnoreFileSizeSignal();

// posix_spawn attributes for a child that gets SIGXFSZ as the process had it before
// IgnoreFileSizeSignal changed it (its default), and nothing else changed.
class ChildSpawnAttributes {
 public:
  ChildSpawnAttributes();
  ~ChildSpawnAttributes();
  ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
  ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace kv::platform
