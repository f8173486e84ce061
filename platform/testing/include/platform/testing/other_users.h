// Other users of the machine, for tests that show what one user's programs do to another's
// files: numeric users and groups that have no account and no group entry, and child
// processes that run as them.
//
// The contract of a test that plays other users:
// - It starts with `if (!IsRoot()) GTEST_SKIP() << kRootNeeded;`. IsRoot() is true only when
//   this process may become other users (root) and those users can reach the test's
//   temporary folders ($TMPDIR). Every test program's main (PrivateFolders) makes sure they
//   can where the machine allows it: run as root, it keeps its temporary folders under a
//   folder of its own that others may pass through (0711), in $TMPDIR when every folder on
//   the way lets them pass, else in /tmp. A clone in a private home (0700) or a private
//   $TMPDIR (0700) therefore still runs these tests; where no such place exists they skip.
// - It makes what the other user works in with TempDir and opens it to them
//   (MakeGroupFolder opens its parent; a test may chmod its own TempDir).
// - A program the other user runs is run from ProgramForOthers: the build tree may lie where
//   that user cannot reach (a private home), so the program is copied where they can.
// - No wait on a child is without bound: InChild, UserProcess and LockHolder kill a child
//   still running after kChildBound (a hang fails the test instead of stopping it), and
//   WaitForChild does the same for a child the test forked itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace kv::platform::testing {

// The ids the tests play: the first five numbers from 1500 up that the user database has
// neither an account nor a group for, nor an account's primary group, in this order. Every
// process that reads the same database (a test, the programs it starts) plays the same
// ones, and none of them is a real user or group whose files or memberships the kit would
// see. Each user's own group has the user's number.
struct PlayedIds {
  uid_t victim, colleague, outsider;
  gid_t shared, foreign;
};
const PlayedIds& PlayedUserIds();

inline const uid_t kVictim = PlayedUserIds().victim;        // the user whose files are at stake
inline const uid_t kColleague = PlayedUserIds().colleague;  // another user, a member of the shared group
inline const uid_t kOutsider = PlayedUserIds().outsider;    // a user in none of the groups the others share
inline const gid_t kShared = PlayedUserIds().shared;        // a group both belong to
inline const gid_t kForeign = PlayedUserIds().foreign;      // a group neither belongs to

// How long a child process of a test may run before it is killed.
inline constexpr std::chrono::seconds kChildBound{120};

// Whether this process may act as other users and those users reach $TMPDIR.
bool IsRoot();
// The reason a test that plays other users gives when it cannot.
inline constexpr const char* kRootNeeded =
    "playing other users of the machine needs root and a temporary folder they can reach";

// Whether the victim, the colleague and the outsider can pass through `folder` and every folder on
// the way to it (tried in a child process as each of them). Needs root.
bool OthersReach(const std::filesystem::path& folder);

// The process becomes `uid` with the effective group `gid` and the supplementary `groups`
// (real, effective and saved ids alike). False when that fails.
bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

// Waits for the child `pid` to end, at most `bound`; a child still running then is killed
// (SIGKILL). Answers its exit code, or 128 + the signal that ended it (-1 when `pid` is no
// child of this process).
int WaitForChild(pid_t pid, std::chrono::seconds bound = kChildBound);

// Runs `body` in a child process and answers as WaitForChild (-1 when it could not be
// run). A call that hangs is killed after kChildBound and fails the test.
int InChild(const std::function<int()>& body);
// InChild as a user: the victim, or the colleague, each with the shared group; the
// outsider in no group but their own.
int AsVictim(const std::function<int()>& body);
int AsColleague(const std::function<int()>& body);
int AsOutsider(const std::function<int()>& body);

// A folder `name` in `parent` that the shared group shares (root's, with `mode`, by default
// 02770: the group may write in it and new files get its group); `parent` is opened to all
// (0755) so that the users reach it. Throws when that fails.
std::filesystem::path MakeGroupFolder(const std::filesystem::path& parent, const std::string& name,
                                      mode_t mode = 02770);

// Another user's program that runs beside the test: `body` runs in a child process as
// `user` (with that user's groups) and calls `ready()` once the test may go on; the
// constructor returns then. Started() is false when the child could not become the user,
// ended, or did not get ready within kChildBound first. The child is killed (SIGKILL) and
// reaped when the object goes, and in any case after kChildBound.
class UserProcess {
 public:
  UserProcess(uid_t user, const std::function<void(const std::function<void()>& ready)>& body);
  ~UserProcess();
  UserProcess(const UserProcess&) = delete;
  UserProcess& operator=(const UserProcess&) = delete;

  bool Started() const { return started_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// The body of another user's program (UserProcess) that watches `folder` and opens and
// flocks every file made or renamed into it that it can open, holding the locks until it
// is killed: it calls `ready()` once it watches.
[[noreturn]] void LockEveryFileMadeIn(const std::filesystem::path& folder, const std::function<void()>& ready);

// Another user's program holding an flock on `file` (opened for reading) until this object
// goes: a rewrite still under way, a lock a colleague holds. Throws when the lock is not taken.
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& file, uid_t user);
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  UserProcess holder_;
};

// A copy of the program `program` that other users may run: in a folder of its own under
// $TMPDIR (0755), removed with this object. Throws when it cannot be made.
class ProgramForOthers {
 public:
  explicit ProgramForOthers(const std::filesystem::path& program);
  const std::filesystem::path& Path() const { return path_; }
  std::string String() const { return path_.string(); }

 private:
  TempDir folder_{"kv520-program-"};
  std::filesystem::path path_;
};

}  // namespace kv::platform::testing
