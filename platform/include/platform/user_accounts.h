// The user database (passwd and group) as the kit asks it: who a uid is, and whether an
// account belongs to a group. Entries of any size are read whole.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kv::platform {

struct Account {
  std::string name;
  gid_t group = 0;   // the primary group
  std::string home;  // as the database gives it (may be empty)
};

// The account of `uid`; nothing where the database does not know it.
std::optional<Account> LookUpAccount(uid_t uid);

// Whether the database puts `account` in `group`, as its primary or a supplementary group.
bool InGroup(const Account& account, gid_t group);

// "user <name>", or "user <uid>" for a uid the database does not know: the user in messages.
std::string UserText(uid_t uid);

}  // namespace kv::platform
