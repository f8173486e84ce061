// Child processes that run as other users.
#include "platform/testing/other_users.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::platform::testing {
namespace {

constexpr unsigned kHangBoundSeconds = 120;

int AsUser(uid_t uid, const std::function<int()>& body) {
  return InChild([&] { return BecomeUser(uid, uid, {uid, kShared}) ? body() : 125; });
}

}  // namespace

bool IsRoot() { return ::geteuid() == 0; }

bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(kHangBoundSeconds);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int AsVictim(const std::function<int()>& body) { return AsUser(kVictim, body); }

int AsColleague(const std::function<int()>& body) { return AsUser(kColleague, body); }

}  // namespace kv::platform::testing
