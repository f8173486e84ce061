// Settings folders in and out of this user's hands, for tests that check that a settings
// file is read from and written into a folder of the user's own only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kv::platform::testing {

struct SettingsFolderCase {
  const char* name;
  mode_t mode;
  bool anotherUsers;   // owned by the user nobody
  const char* reason;  // why the folder is refused, after its path; "" when it is trusted
  mode_t aboveMode = 0;  // when not 0, the folder above `dir` gets this mode, and the reason is its

  bool Trusted() const { return reason[0] == '\0'; }
  // Gives the existing folder `dir` the case's mode and owner (and the folder above it its
  // mode). Returns the refusal's reason as CheckConfigDir words it ("<dir> <reason>", or
  // the folder above's path), empty for a trusted folder.
  std::string Apply(const std::filesystem::path& dir) const;
};

// The user's own folder that others may read (0755), which is trusted; one that every user
// may write in (0777), when the test runs as root one of the user nobody (0755), and last
// the user's own (0755) below a folder every user may write in without the sticky bit
// (0777), which are refused. The last case leaves the folder above open: a test that
// reuses that folder for later cases must make it anew.
std::vector<SettingsFolderCase> SettingsFolderCases();

}  // namespace kv::platform::testing
