// The socket server of emulated tokens: an acceptor thread for all listening sockets, and
// one thread per token that reads its connections' reports in arrival order and answers.
#include "emulator/token_server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "emulator/token_link.h"
#include "kv520_32.h"
#include "platform/hid_emulated.h"
#include "platform/runtime_folders.h"

namespace kv::emulator {

using platform::UniqueFd;

namespace {

constexpr const char* kLockFileName = "kvtokend.lock";

// What a start made, removed again when it fails: the folders it made and the lock files
// it made in folders that were there. `ownContent` marks a folder whose content is this
// start's too: the server's own folder (the last made of its chain) and a token's folder.
struct MadeFolder {
  std::filesystem::path path;
  bool ownContent = false;
};
struct MadeByStart {
  std::vector<MadeFolder> folders;
  std::vector<std::filesystem::path> lockFiles;
};

// Refuses a start, before anything is made, for a folder it cannot use or one another
// kvtokend holds. Starts that race on a new folder and are all refused then make nothing,
// and none is left holding what another made and gave up.
void CheckFolderBeforeMaking(const std::filesystem::path& folder) {
  const platform::CheckedFolder checked = platform::FindPrivateDir(folder);
  if (!checked.problem.empty())
    throw TokenServerError("cannot use the folder " + folder.string() + ": " + checked.problem);
  if (checked.fd && platform::FileLock::IsHeld(folder / kLockFileName))
    throw TokenServerError("another kvtokend already uses " + folder.string());
}

// Makes `folder` private and locks it against a second server. What is made on the way is
// added to `made` once the lock is held: only then is it this server's to remove, since
// another server that starts at the same time may lock a folder this one made first. A
// lock file that is no longer at its name (a server that made the folder removed it after
// a failed start) locks nothing.
platform::FileLock LockFolder(const std::filesystem::path& folder, MadeByStart& made) {
  platform::CheckedFolder checked = platform::OpenPrivateDir(folder);
  if (!checked.problem.empty())
    throw TokenServerError("cannot use the folder " + folder.string() + ": " + checked.problem);
  const auto file = folder / kLockFileName;
  struct stat before {};
  const bool lockFileWasThere = ::fstatat(checked.fd.Get(), kLockFileName, &before, AT_SYMLINK_NOFOLLOW) == 0;
  int error = 0;
  std::optional<platform::FileLock> lock = platform::FileLock::Acquire(file, platform::FileLock::Wait::No, &error);
  if (!lock && error != EWOULDBLOCK)
    throw TokenServerError("cannot open " + file.string() + ": " + std::strerror(error));
  struct stat held {}, named {};
  if (!lock || ::fstat(lock->Descriptor(), &held) != 0 || ::stat(file.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    throw TokenServerError("another kvtokend already uses " + folder.string());
  for (const std::filesystem::path& path : checked.made)
    made.folders.push_back({path, path == checked.made.back()});
  if (checked.made.empty() && !lockFileWasThere) made.lockFiles.push_back(file);
  return std::move(*lock);
}

// Removes what a failed start made, while its locks are still held: the lock files it made
// in folders that were there, then its folders, last made first. A folder whose content is
// this start's is emptied with its lock file last: a server that comes meanwhile finds the
// lock held, or, once the lock file is gone, makes a new one and keeps the folder for
// itself, as the folder is then not empty. Every other folder is removed only when empty:
// another server may have made its own inside.
void RemoveMadeByStart(const MadeByStart& made) {
  for (const auto& file : made.lockFiles) ::unlink(file.c_str());
  for (auto folder = made.folders.rbegin(); folder != made.folders.rend(); ++folder) {
    if (folder->ownContent) {
      std::error_code ignored;
      std::vector<std::filesystem::path> entries;
      for (std::filesystem::directory_iterator entry(folder->path, ignored), end; !ignored && entry != end;
           entry.increment(ignored))
        if (entry->path().filename() != kLockFileName) entries.push_back(entry->path());
      for (const auto& entry : entries) std::filesystem::remove_all(entry, ignored);
      ::unlink((folder->path / kLockFileName).c_str());
    }
    ::rmdir(folder->path.c_str());
  }
}

constexpr int kAcceptBackOffMs = 100;

// When the kernel queued a received message (SO_TIMESTAMPNS); a message without the stamp
// counts as queued now, after every stamped one.
timespec ReceiveTime(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
      timespec time;
      std::memcpy(&time, CMSG_DATA(c), sizeof time);
      return time;
    }
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

void Wake(const UniqueFd& eventFd) {
  const uint64_t one = 1;
  (void)!::write(eventFd.Get(), &one, sizeof one);
}

UniqueFd NewEventFd() {
  UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd) throw TokenServerError(std::string("cannot create an event: ") + std::strerror(errno));
  return fd;
}

// Binds a listening socket under a temporary name and renames it into place, so that
// the final name only ever names a socket that accepts connections.
UniqueFd Listen(const std::filesystem::path& path) {
  const std::string temp = path.string() + ".tmp";
  const platform::SocketAddress address(temp);
  if (!address) throw TokenServerError("cannot listen on " + path.string() + ": " + std::strerror(address.Error()));
  ::unlink(path.c_str());
  ::unlink(temp.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.Get(), address.Get(), address.Size()) != 0 || ::listen(fd.Get(), 64) != 0 ||
      ::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    throw TokenServerError("cannot listen on " + path.string() + ": " + reason);
  }
  return fd;
}

}  // namespace

// Each token has one thread: it reads the reports of all its connections and feeds them
// to the token in the order they reached the sockets (see Serve). While the token works on
// a long command, new reports wait in their sockets, stamped by the kernel with the time
// they arrived, and take their place in that order when they are read. A real token takes
// the reports of every handle through its one pipe in the order they were written, also
// while it works on a long command, and answers the commands in that order.
struct TokenServer::Worker {
  std::unique_ptr<EmulatedToken> token;
  std::unique_ptr<TokenLink> link;
  platform::EmulatedTokenLock lock;  // each connection gets an open of its own with its hello
  UniqueFd listener;
  UniqueFd wake = NewEventFd();
  // Connections accepted for this token, each sent its hello under the mutex (Accept).
  std::mutex inboxMutex;
  std::vector<UniqueFd> inbox;
  std::thread thread;

  static constexpr size_t kMaxBatch = 4096;  // messages sorted together, at most

  void Serve(const std::atomic<bool>& stopping);
};

// The token takes reports in the order they reached the daemon's sockets, whichever
// connections they came on, as a real token takes the reports of every handle through its
// one pipe and answers the commands in the order they reach it. Taking the sockets that
// poll finds ready in connection order would break that whenever several wait at once (the
// daemon was stopped, or the token busy): a command of an older connection sent last would
// be answered first.
//
// So every connection stamps its messages with the kernel's receive time (SO_TIMESTAMPNS,
// set before the connection's hello, so before its client can send), and the thread works
// in batches: it reads every connection that has something with non-blocking reads, and
// sweeps again until a sweep finds nothing on any connection (a poll of all of them at
// once, without waiting), then takes the batch sorted by receive time (a stable sort: a
// connection's messages keep their order). A batch never puts a later message before an
// earlier one:
//   - within the batch, the kernel stamps a message as it queues it on the socket, during
//     its sender's send call; a message sent after another one was sent (as the library's
//     commands are, one lock holder after the other) is stamped later;
//   - across batches, every message of a batch was queued before the batch's last sweep
//     began (that sweep found nothing), and any message not in the batch was queued after
//     that sweep had passed its connection (else the sweep would have found it), so it is
//     stamped later than every message of the batch. New connections join at the start
//     of each sweep; the acceptor sends a connection's hello and hands it over under one
//     lock, so a connection that can have sent anything is there for the next sweep.
// The stamps are of the real-time clock: a clock set back while messages wait can reorder
// them; and a flood that never leaves a sweep empty is cut into batches of kMaxBatch.
void TokenServer::Worker::Serve(const std::atomic<bool>& stopping) {
  std::map<ConnectionId, UniqueFd> connections;
  ConnectionId nextId = 1;
  std::vector<pollfd> polls;
  std::vector<ConnectionId> ids;  // of polls[i]; polls[0] is the wake event

  // A message of the batch and when the kernel queued it: a report, or a malformed message.
  struct Arrival {
    timespec time;
    ConnectionId id;
    bool report;
    HidReport bytes{};
  };
  std::vector<Arrival> batch;
  std::vector<ConnectionId> gone;

  // Every connection gets every answer report, the sender's copy last: by the time the
  // sender has read an answer, every other connection holds it too, so the flush before
  // their next exchange discards it (as a HID driver fills every handle's buffer at once).
  auto broadcast = [&](const std::vector<HidReport>& reports, ConnectionId sender) {
    // A sender that hung up while its command ran gets no answer, and nobody else needs
    // one: dropping it keeps a stale answer out of the other connections' input.
    auto it = connections.find(sender);
    if (it == connections.end()) return;
    pollfd state{it->second.Get(), 0, 0};
    if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0) return;
    for (const HidReport& report : reports) {
      for (const auto& [id, fd] : connections)
        if (id != sender) (void)::send(fd.Get(), report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      (void)::send(it->second.Get(), report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  };

  auto adoptNewConnections = [&] {
    std::vector<UniqueFd> accepted;
    {
      std::lock_guard lock(inboxMutex);
      accepted.swap(inbox);
    }
    for (UniqueFd& fd : accepted) {
      const ConnectionId id = nextId++;
      link->Connect(id);
      connections.emplace(id, std::move(fd));
    }
  };

  // Reads what waits on one connection into the batch.
  auto readConnection = [&](ConnectionId id, int fd) {
    while (batch.size() < kMaxBatch) {
      uint8_t message[platform::kHidReportSize + 1];
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
      iovec part{message, sizeof message};
      msghdr header{};
      header.msg_iov = &part;
      header.msg_iovlen = 1;
      header.msg_control = control;
      header.msg_controllen = sizeof control;
      const ssize_t got = ::recvmsg(fd, &header, MSG_DONTWAIT);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      if (got <= 0) {
        gone.push_back(id);
        return;
      }
      Arrival arrival{ReceiveTime(header), id, got == static_cast<ssize_t>(platform::kHidReportSize)};
      if (arrival.report) std::memcpy(arrival.bytes.data(), message, arrival.bytes.size());
      batch.push_back(arrival);
    }
  };

  // The wake event and every connection still there; `wait` -1 or 0 (a sweep: whether
  // anything waits anywhere now). False when poll fails.
  auto pollAll = [&](int wait) {
    polls.assign(1, pollfd{wake.Get(), POLLIN, 0});
    ids.assign(1, 0);
    for (const auto& [id, fd] : connections) {
      if (std::find(gone.begin(), gone.end(), id) != gone.end()) continue;
      polls.push_back(pollfd{fd.Get(), POLLIN, 0});
      ids.push_back(id);
    }
    return ::poll(polls.data(), polls.size(), wait) >= 0;
  };

  while (!stopping) {
    batch.clear();
    gone.clear();
    if (!pollAll(-1)) {
      if (errno == EINTR) continue;
      break;
    }
    // Read what poll found, then sweep: until a poll of every connection at once finds
    // nothing waiting (the sweep that ends the batch).
    for (;;) {
      if (polls[0].revents & POLLIN) {
        uint64_t count;
        (void)!::read(wake.Get(), &count, sizeof count);
      }
      adoptNewConnections();
      for (size_t i = 1; i < polls.size() && batch.size() < kMaxBatch; ++i)
        if (polls[i].revents != 0) readConnection(ids[i], polls[i].fd);
      if (batch.size() >= kMaxBatch) break;
      if (pollAll(0) && std::none_of(polls.begin(), polls.end(), [](const pollfd& p) { return p.revents != 0; })) break;
    }
    std::stable_sort(batch.begin(), batch.end(), [](const Arrival& a, const Arrival& b) {
      return a.time.tv_sec != b.time.tv_sec ? a.time.tv_sec < b.time.tv_sec : a.time.tv_nsec < b.time.tv_nsec;
    });
    for (const Arrival& arrival : batch) {
      if (stopping) return;
      if (!arrival.report) {
        ++token->Statistics().malformedReports;
        continue;
      }
      const std::vector<HidReport> answer = link->OnReport(arrival.id, arrival.bytes);
      // A command the daemon's end cut short (a program stopped on its way) has no answer
      // of the token's: its connection closes unanswered, as a pulled token's handle does.
      if (stopping) return;
      broadcast(answer, arrival.id);
    }
    for (ConnectionId id : gone) {
      link->Disconnect(id);
      connections.erase(id);
    }
  }
}

TokenServer::TokenServer(TokenServerOptions options) : options_(std::move(options)) {
  if (options_.tokens == 0 || options_.tokens > kMaxTokens)
    throw TokenServerError("the number of tokens must be 1 to " + std::to_string(kMaxTokens));
  if (options_.attributes.vendorId == 0 && options_.attributes.productId == 0)
    options_.attributes = {KV520_VENDOR_ID, KV520_PRODUCT_ID};

  auto key = std::make_shared<const TokenPrivateKey>(TokenPrivateKey::Load(options_.keyFile));
  // A start that fails leaves nothing behind: no socket, none of the folders it made (with
  // the lock files and token states in them) and no lock file it made in a folder that was
  // there. What refuses it is looked at first; what can still fail comes after.
  CheckFolderBeforeMaking(options_.stateDir);
  CheckFolderBeforeMaking(options_.runtimeDir);
  MadeByStart made;
  try {
    stateLock_ = LockFolder(options_.stateDir, made);
    runtimeLock_ = LockFolder(options_.runtimeDir, made);
    for (unsigned i = 0; i < options_.tokens; ++i) {
      const std::filesystem::path tokenDir = options_.stateDir / ("token-" + std::to_string(i));
      struct stat there {};
      if (::lstat(tokenDir.c_str(), &there) != 0 && errno == ENOENT) made.folders.push_back({tokenDir, true});
      auto worker = std::make_unique<Worker>();
      worker->token = std::make_unique<EmulatedToken>(tokenDir, key, options_.token);
      worker->link = std::make_unique<TokenLink>(*worker->token);
      workers_.push_back(std::move(worker));
    }
    for (unsigned i = 0; i < options_.tokens; ++i) {
      socketPaths_.push_back(options_.runtimeDir / platform::EmulatedTokenSocketName(i));
      workers_[i]->listener = Listen(socketPaths_.back());
    }
  } catch (...) {
    for (const auto& path : socketPaths_) ::unlink(path.c_str());
    workers_.clear();
    RemoveMadeByStart(made);
    runtimeLock_.reset();
    stateLock_.reset();
    throw;
  }

  acceptWake_ = NewEventFd();
  for (auto& worker : workers_) {
    Worker* w = worker.get();
    w->thread = std::thread([this, w] { w->Serve(stopping_); });
  }
  acceptor_ = std::thread([this] { Accept(); });
}

TokenServer::~TokenServer() { Stop(); }

void TokenServer::Accept() {
  const auto hello = platform::EncodeEmulatedHello(options_.attributes, options_.caps);
  std::vector<pollfd> polls;
  polls.push_back(pollfd{acceptWake_.Get(), POLLIN, 0});
  for (const auto& worker : workers_) polls.push_back(pollfd{worker->listener.Get(), POLLIN, 0});

  bool backOff = false;
  while (!stopping_) {
    // Out of descriptors (or memory), a pending connection cannot be taken and the
    // listener stays readable: wait a little before trying again instead of spinning.
    if (backOff) {
      backOff = false;
      (void)::poll(polls.data(), 1, kAcceptBackOffMs);
      continue;
    }
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 1; i < polls.size(); ++i) {
      if (!(polls[i].revents & POLLIN)) continue;
      Worker& worker = *workers_[i - 1];
      for (;;) {
        UniqueFd connection(::accept4(worker.listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) {
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) backOff = true;
          break;
        }
        if (!platform::PeerIsTrusted(connection.Get())) continue;  // only this user's processes
        // Every message is stamped from the first on (the client sends after the hello):
        // the token's thread orders reports by these stamps.
        const int on = 1;
        if (::setsockopt(connection.Get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) continue;
        {
          // The hello and the handing over under one lock: when the token's thread takes
          // the new connections, none has had its hello without being among them.
          std::lock_guard inbox(worker.inboxMutex);
          const UniqueFd lock = worker.lock.HandOut();
          if (!lock || !platform::SendEmulatedHello(connection.Get(), hello, lock.Get())) continue;
          worker.inbox.push_back(std::move(connection));
        }
        Wake(worker.wake);
      }
    }
  }
}

void TokenServer::Stop() {
  if (stopped_) return;
  stopped_ = true;
  stopping_ = true;
  if (acceptWake_) Wake(acceptWake_);
  for (auto& worker : workers_) {
    worker->token->RequestStop();  // a program running on the token's thread ends soon
    Wake(worker->wake);
  }
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
  for (const auto& path : socketPaths_) ::unlink(path.c_str());
  workers_.clear();
}

}  // namespace kv::emulator
