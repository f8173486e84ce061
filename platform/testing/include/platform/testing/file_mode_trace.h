// A trace of the permission bits that files of one folder have at each moment they take
// data, for tests that must show a secret never sits in a file others may read. The test
// program's write(2), rename(2) and renameat(2) are interposed (library kv_file_mode_trace, linked only
// into the tests that use it): while a trace lives, every write into a file of the folder
// and every rename of a file out of it records that file's bits at that moment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kv::platform::testing {

class FileModeTrace {
 public:
  struct Step {
    enum class Kind { Write, Rename };
    Kind kind;
    std::string file;  // the name within the folder (the name renamed from, for a rename)
    mode_t mode;       // its permission bits at that moment
  };

  // Traces `folder` (not its sub-folders) until destroyed; one trace at a time.
  explicit FileModeTrace(const std::filesystem::path& folder);
  ~FileModeTrace();
  FileModeTrace(const FileModeTrace&) = delete;
  FileModeTrace& operator=(const FileModeTrace&) = delete;

  std::vector<Step> Steps() const;
};

}  // namespace kv::platform::testing
