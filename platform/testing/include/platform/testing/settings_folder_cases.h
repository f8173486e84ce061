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

  bool Trusted() const { return reason[0] == '\0'; }
  // Gives the existing folder `dir` the case's mode and owner. Returns the refusal's reason
  // as CheckConfigDir words it ("<dir> <reason>"), empty for a trusted folder.
  std::string Apply(const std::filesystem::path& dir) const;
};

// The user's own folder that others may read (0755), which is trusted; one that every user
// may write in (0777) and, when the test runs as root, one of the user nobody (0755),
// which are refused.
std::vector<SettingsFolderCase> SettingsFolderCases();

}  // namespace kv::platform::testing
