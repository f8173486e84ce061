// Child processes that run as other users, and what those users need to reach.
#include "platform/testing/other_users.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/user_accounts.h"

namespace kv::platform::testing {
namespace {

// The groups a user of the tests is in.
std::vector<gid_t> GroupsOf(uid_t uid) {
  // The outsider shares no group with the other two. Every other played user also gets kShared.
  return uid == kOutsider ? std::vector<gid_t>{uid} : std::vector<gid_t>{uid, kShared};
}

int AsUser(uid_t uid, const std::function<int()>& body) {
  // Exit code 125 marks a child that could not become the user. The body runs only after the
  // switch succeeded.
  return InChild([&] { return BecomeUser(uid, uid, GroupsOf(uid)) ? body() : 125; });
}

// Whether the group database has an entry for `gid`.
bool GroupKnown(gid_t gid) {
  std::vector<char> buffer(1024);
  for (;;) {
    group entry {};
    group* found = nullptr;
    const int error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the buffer was too small, so it doubles (1024, 2048, …). Any other answer ends
    // the loop, with or without an entry.
    if (error != ERANGE) return found != nullptr;
    buffer.resize(buffer.size() * 2);
  }
}

// The primary groups of the accounts the database lists.
std::set<gid_t> PrimaryGroups() {
  std::set<gid_t> groups;
  ::setpwent();
  while (const passwd* account = ::getpwent()) groups.insert(account->pw_gid);
  ::endpwent();
  return groups;
}

PlayedIds ChooseIds() {
  const std::set<gid_t> primary = PrimaryGroups();
  std::vector<id_t> free;
  // Takes free numbers upward from 1500. If only 1500 and 1502 are taken, the ids are 1501, 1503,
  // 1504, 1505 and 1506, in that order: victim, colleague, outsider, shared, foreign.
  for (id_t id = 1500; free.size() < 5; ++id) {
    if (!LookUpAccount(id) && !GroupKnown(id) && !primary.contains(id)) free.push_back(id);
  }
  return {free[0], free[1], free[2], free[3], free[4]};
}

int StatusCode(int status) {
  // A child killed by SIGKILL (9) gives 137; one that exits with 3 gives 3.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool OthersReach(const std::filesystem::path& folder) {
  for (const uid_t user : {kVictim, kColleague, kOutsider}) {
    // Each user is tried in a child of its own. X_OK on the folder fails when any folder on the
    // way denies passage.
    if (AsUser(user, [&] { return ::access(folder.c_str(), X_OK) == 0 ? 0 : 1; }) != 0) return false;
  }
  return true;
}

const PlayedIds& PlayedUserIds() {
  // The ids are chosen once, on first use. The header's inline constants call this during static
  // initialisation.
  static const PlayedIds ids = ChooseIds();
  return ids;
}

// The euid test comes first, so a process that is not root forks no children.
bool IsRoot() { return ::geteuid() == 0 && OthersReach(TempBase()); }

bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  // The groups are set while the process is still root, because setresuid gives up the right to
  // change them.
  return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

int WaitForChild(pid_t pid, std::chrono::seconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  int status = 0;
  for (;;) {
    // Polls every 5 ms so that the bound can be kept.
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return StatusCode(status);
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= giveUp) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  // After the kill, a blocking wait reaps the child, retried when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusCode(status);
}

int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(kChildBound.count());
    ::_exit(body());
  }
  return pid < 0 ? -1 : WaitForChild(pid);
}

int AsVictim(const std::function<int()>& body) { return AsUser(kVictim, body); }

int AsColleague(const std::function<int()>& body) { return AsUser(kColleague, body); }

int AsOutsider(const std::function<int()>& body) { return AsUser(kOutsider, body); }

std::filesystem::path MakeGroupFolder(const std::filesystem::path& parent, const std::string& name, mode_t mode) {
  const std::filesystem::path folder = parent / name;
  std::filesystem::create_directory(folder);
  if (::chmod(parent.c_str(), 0755) != 0 || ::chown(folder.c_str(), 0, kShared) != 0 ||
      ::chmod(folder.c_str(), mode) != 0)
    throw std::runtime_error("cannot make the group's folder " + folder.string());
  return folder;
}

UserProcess::UserProcess(uid_t user, const std::function<void(const std::function<void()>& ready)>& body) {
  int ready[2];
  // If the pipe fails, pid_ stays -1 and started_ false, and the destructor does nothing.
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::alarm(kChildBound.count());
    if (!BecomeUser(user, user, GroupsOf(user))) ::_exit(125);
    body([&] { (void)!::write(ready[1], "r", 1); });
    ::close(ready[1]);  // a body that ended without ready() is seen at once
    for (;;) ::pause();  // until killed
  }
  ::close(ready[1]);
  if (pid_ > 0) {
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    // A child that ends without a byte (including exit 125) makes read return 0, so started_ is
    // false.
    started_ = ::poll(&wait, 1, static_cast<int>(kChildBound.count() * 1000)) == 1 && ::read(ready[0], &byte, 1) == 1;
  }
  ::close(ready[0]);
}

UserProcess::~UserProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  WaitForChild(pid_);
}

void LockEveryFileMadeIn(const std::filesystem::path& folder, const std::function<void()>& ready) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  // Exits with 2 before ready(), so UserProcess sees the child as not started.
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) ::_exit(2);
  ready();
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t got = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const int fd = ::open((folder / event->name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      // The descriptor is never closed, so the lock lasts. LOCK_NB keeps a file locked elsewhere
      // from stalling the loop, and O_NONBLOCK does the same for opening a FIFO.
      if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);  // and held until killed
      // Each event is its header followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

LockHolder::LockHolder(const std::filesystem::path& file, uid_t user)
    : holder_(user, [&](const std::function<void()>& ready) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // Without the lock the child exits before ready(), so the constructor throws.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        ready();
      }) {
  if (!holder_.Started()) throw std::runtime_error("the lock on " + file.string() + " was not taken");
}

ProgramForOthers::ProgramForOthers(const std::filesystem::path& program) {
  path_ = folder_.Path() / program.filename();
  std::filesystem::copy_file(program, path_);
  // The TempDir is owner-only, so both it and the copy are opened so that others can pass through
  // and run.
  if (::chmod(folder_.Path().c_str(), 0755) != 0 || ::chmod(path_.c_str(), 0755) != 0)
    throw std::runtime_error("cannot open " + path_.string() + " to other users");
}

}  // namespace kv::platform::testing
