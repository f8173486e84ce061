// Child processes that run as other users.
#include "platform/testing/other_users.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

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

std::filesystem::path MakeGroupFolder(const std::filesystem::path& parent, const std::string& name, mode_t mode) {
  const std::filesystem::path folder = parent / name;
  std::filesystem::create_directory(folder);
  if (::chmod(parent.c_str(), 0755) != 0 || ::chown(folder.c_str(), 0, kShared) != 0 ||
      ::chmod(folder.c_str(), mode) != 0)
    throw std::runtime_error("cannot make the group's folder " + folder.string());
  return folder;
}

LockHolder::LockHolder(const std::filesystem::path& file, uid_t user) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    const int fd = BecomeUser(user, user, {user, kShared}) ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);  // the parent reads the pipe's end
    (void)!::write(ready[1], "h", 1);
    ::alarm(kHangBoundSeconds);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char held = 0;
  const bool taken = pid_ > 0 && ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  if (!taken) {
    this->~LockHolder();
    throw std::runtime_error("the lock on " + file.string() + " was not taken");
  }
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kv::platform::testing
