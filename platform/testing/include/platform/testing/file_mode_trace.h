// A trace of the steps that change the files of one folder, with each file's permission
// bits at that moment, for tests that must show a secret never sits in a file others may
// read; and, in the same trace, a kill or a failure injected at a chosen step, for tests
// that must show what a save leaves when it is killed or fails there. The test program's
// write(2), pwrite(2), ftruncate(2), fchmod(2), fchown(2), rename(2), renameat(2), renameat2(2),
// linkat(2), unlinkat(2), openat(2) and statx(2) are interposed (library kv_file_mode_trace, linked only into
// the tests that use it): while a trace lives, each such call on a file of the folder is a
// step.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kv::platform::testing {

class FileModeTrace {
 public:
  struct Step {
    enum class Kind { Write, Truncate, Chmod, Chown, Rename, Link, Unlink };
    Kind kind;
    std::string file;  // the name within the folder (the name renamed, linked or removed)
    mode_t mode;       // its permission bits at that moment, before the call
  };

  // Traces `folder` (not its sub-folders) until destroyed; one trace at a time.
  explicit FileModeTrace(const std::filesystem::path& folder);
  ~FileModeTrace();
  FileModeTrace(const FileModeTrace&) = delete;
  FileModeTrace& operator=(const FileModeTrace&) = delete;

  std::vector<Step> Steps() const;

  // The process is killed (SIGKILL) just before step number `step` (counted from 0) is
  // carried out: for a child process that a test lets die at a chosen step.
  void KillBefore(std::size_t step);
  // Steps `first` to `first + count - 1` are not carried out and fail with `error`, as on
  // a disk that fills or a device that breaks there.
  void FailSteps(std::size_t first, std::size_t count, int error);
  // Files without a name (O_TMPFILE) cannot be made in the folder, as on a file system
  // that has none: openat(2) is interposed too, and refuses them with EOPNOTSUPP.
  void RefuseFilesWithoutName();

  // From now on (whether or not a trace lives) statx(2) tells no birth time, as on a file
  // system that keeps none; forked children inherit this.
  static void HideBirthTimes(bool hide);
};

}  // namespace kv::platform::testing
