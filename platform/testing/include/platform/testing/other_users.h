// Other users of the machine, for tests that show what one user's programs do to another's
// files: numeric users and groups that no test machine's account is likely to have, and
// child processes that run as them. Making files of other users and becoming another user
// needs root; without it such a test skips with RootNeeded() as its reason.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv::platform::testing {

inline constexpr uid_t kVictim = 1500;     // the user whose files are at stake
inline constexpr uid_t kColleague = 1501;  // another user, a member of the shared group
inline constexpr gid_t kShared = 1600;     // a group both belong to
inline constexpr gid_t kForeign = 1700;    // a group neither belongs to

// Whether this process may act as other users.
bool IsRoot();
// The reason a test that plays other users gives when it cannot.
inline constexpr const char* kRootNeeded = "playing other users of the machine needs root";

// The process becomes `uid` with the effective group `gid` and the supplementary `groups`
// (real, effective and saved ids alike). False when that fails.
bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

// Runs `body` in a child process and answers its exit code, or 128 + the signal that
// ended it (-1 when it could not be run). A child still running after a generous bound is
// killed (SIGALRM), so a call that hangs fails the test instead of stopping it.
int InChild(const std::function<int()>& body);
// InChild as a user: the victim, or the colleague, each with the shared group.
int AsVictim(const std::function<int()>& body);
int AsColleague(const std::function<int()>& body);

// A folder `name` in `parent` that the shared group shares (root's, with `mode`, by default
// 02770: the group may write in it and new files get its group); `parent` is opened to all
// (0755) so that the users reach it. Throws when that fails.
std::filesystem::path MakeGroupFolder(const std::filesystem::path& parent, const std::string& name,
                                      mode_t mode = 02770);

// Another user's program holding an flock on `file` (opened for reading) until this object
// goes: a rewrite still under way, a lock a colleague holds. Throws when the lock is not taken.
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& file, uid_t user);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  int pid_ = -1;
};

}  // namespace kv::platform::testing
