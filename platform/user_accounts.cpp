// Looking users and their groups up in the user database.
#include "platform/user_accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kv::platform {

// The sysconf hint can be -1 when there is no fixed limit, which gives the 16384-byte start. On
// ERANGE the buffer doubles only while it is under 1 MiB; a failure at 1 MiB ends the loop and
// returns nullopt. An unknown uid gives error 0 with found null, also nullopt.
std::optional<Account> LookUpAccount(uid_t uid) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || found == nullptr) return std::nullopt;
  return Account{found->pw_name, found->pw_gid, found->pw_dir != nullptr ? found->pw_dir : ""};
}

// getgrouplist returns -1 and sets count to the number it needs when the list is too small. If
// count did not grow, too little room was not the cause, so the loop stops instead of retrying
// forever.
bool InGroup(const Account& account, gid_t group) {
  if (account.group == group) return true;
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  while (::getgrouplist(account.name.c_str(), account.group, groups.data(), &count) < 0) {
    if (static_cast<size_t>(count) <= groups.size()) return false;  // no room was not the reason
    groups.resize(static_cast<size_t>(count));
  }
  // Only the first count entries were filled.
  return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// With no account entry the number stands in, e.g. "user 1001".
std::string UserText(uid_t uid) {
  const std::optional<Account> account = LookUpAccount(uid);
  return "user " + (account ? account->name : std::to_string(uid));
}

}  // namespace kv::platform
