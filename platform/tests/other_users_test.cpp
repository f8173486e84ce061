// The users and groups the tests play: numbers the user database has no account or group
// for, so that no real user's files or memberships enter a test, and children become them.
#include "platform/testing/other_users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

namespace {

namespace t = kv::platform::testing;

TEST(OtherUsers, ThePlayedIdsAreNoAccountsOrGroupsOfTheMachine) {
  const std::set<id_t> ids = {t::kVictim, t::kColleague, t::kOutsider, t::kShared, t::kForeign};
  EXPECT_EQ(ids.size(), 5u);
  for (const id_t id : ids) {
    EXPECT_EQ(::getpwuid(id), nullptr) << id;
    EXPECT_EQ(::getgrgid(id), nullptr) << id;
  }
  ::setpwent();
  while (const passwd* account = ::getpwent()) EXPECT_FALSE(ids.contains(account->pw_gid)) << account->pw_name;
  ::endpwent();

  if (!t::IsRoot()) GTEST_SKIP() << t::kRootNeeded;
  EXPECT_EQ(t::AsVictim([] { return ::getuid() == t::kVictim && ::getgid() == t::kVictim ? 0 : 1; }), 0);
  EXPECT_EQ(t::AsColleague([] {
              gid_t groups[4];
              const int count = ::getgroups(4, groups);
              return ::getuid() == t::kColleague && count == 2 && std::set<gid_t>(groups, groups + 2) ==
                                                                       std::set<gid_t>{t::kColleague, t::kShared}
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
