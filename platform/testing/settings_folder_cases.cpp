// The trusted and refused settings folders that tests make.
#include "platform/testing/settings_folder_cases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace kv::platform::testing {
namespace {

// The uid and gid that a folder is given in the case that makes it another user's.
constexpr uid_t kNobody = 65534;

}  // namespace

// Sets the folder's mode, then its owner when anotherUsers is set, then the mode of the folder
// above when aboveMode is nonzero, and throws on the first failure. A trusted case returns an
// empty string. A refused one returns the folder blamed (the one above when aboveMode is set),
// then a space and the reason.
std::string SettingsFolderCase::Apply(const std::filesystem::path& dir) const {
  const std::filesystem::path above = dir.parent_path();
  if (::chmod(dir.c_str(), mode) != 0 || (anotherUsers && ::chown(dir.c_str(), kNobody, kNobody) != 0) ||
      (aboveMode != 0 && ::chmod(above.c_str(), aboveMode) != 0))
    throw std::runtime_error("cannot give " + dir.string() + " the mode and owner of the case " + name);
  if (Trusted()) return {};
  return (aboveMode != 0 ? above : dir).string() + " " + reason;
}

std::vector<SettingsFolderCase> SettingsFolderCases() {
  std::vector<SettingsFolderCase> cases{
      {"the user's own, readable by others", 0755, false, ""},
      {"open to every user", 0777, false, "can be changed by other users (its group and others may write in it)"},
  };
  // Only root can give a folder away.
  if (::geteuid() == 0) cases.push_back({"another user's", 0755, true, "belongs to another user"});
  // The folder itself is 0755; aboveMode 0777 opens the folder above it, without a sticky bit.
  cases.push_back({"the user's own below a folder open to every user", 0755, false,
                   "can be changed by other users (its group and others may write in it and it has no sticky bit)", 0777});
  return cases;
}

}  // namespace kv::platform::testing
