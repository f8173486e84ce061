// The socket server of emulated tokens: an acceptor thread for all listening sockets, and
// per token a reader of its connections and the token's own thread.
#include "emulator/token_server.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "emulator/token_link.h"
#include "kv520_32.h"
#include "platform/hid_emulated.h"
#include "platform/runtime_folders.h"

namespace kv::emulator {

using platform::UniqueFd;

namespace {

platform::FileLock LockFolder(const std::filesystem::path& folder) {
  if (std::string problem = platform::PreparePrivateDir(folder); !problem.empty())
    throw TokenServerError("cannot use the folder " + folder.string() + ": " + problem);
  const auto file = folder / "kvtokend.lock";
  int error = 0;
  std::optional<platform::FileLock> lock = platform::FileLock::Acquire(file, platform::FileLock::Wait::No, &error);
  if (lock) return std::move(*lock);
  if (error == EWOULDBLOCK) throw TokenServerError("another kvtokend already uses " + folder.string());
  throw TokenServerError("cannot open " + file.string() + ": " + std::strerror(error));
}

constexpr int kAcceptBackOffMs = 100;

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
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (temp.size() >= sizeof address.sun_path)
    throw TokenServerError("the socket path " + path.string() + " is too long for a Unix socket; choose a shorter runtime folder");
  std::memcpy(address.sun_path, temp.c_str(), temp.size() + 1);
  ::unlink(path.c_str());
  ::unlink(temp.c_str());
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), 64) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    throw TokenServerError("cannot listen on " + path.string() + ": " + reason);
  }
  return fd;
}

}  // namespace

// Each token has two threads: one reads the reports of all its connections as they come
// and queues them, the other feeds them to the token in that order. A real token takes
// the reports of every handle through its one pipe in the order they were written, also
// while it works on a long command, and answers the commands in that order.
struct TokenServer::Worker {
  std::unique_ptr<EmulatedToken> token;
  std::unique_ptr<TokenLink> link;
  UniqueFd listener;
  UniqueFd wake = NewEventFd();
  std::mutex inboxMutex;
  std::vector<UniqueFd> inbox;  // connections accepted for this token

  // What the reader hands to the token's thread, in the order it happened.
  struct Event {
    enum Kind { Connected, Report, Malformed, Closed } kind;
    ConnectionId id;
    std::shared_ptr<UniqueFd> connection;  // Connected
    HidReport report{};                    // Report
  };
  static constexpr size_t kMaxQueued = 4096;  // the reader waits while this many are queued
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::deque<Event> queue;

  std::thread reader, processor;

  void Read(const std::atomic<bool>& stopping);
  void Process(const std::atomic<bool>& stopping);
  void Push(Event event);
  void WakeAll();
};

void TokenServer::Worker::Push(Event event) {
  {
    std::lock_guard lock(queueMutex);
    queue.push_back(std::move(event));
  }
  queueChanged.notify_all();
}

void TokenServer::Worker::WakeAll() {
  Wake(wake);
  { std::lock_guard lock(queueMutex); }
  queueChanged.notify_all();
}

void TokenServer::Worker::Read(const std::atomic<bool>& stopping) {
  std::map<ConnectionId, std::shared_ptr<UniqueFd>> connections;
  ConnectionId nextId = 1;
  std::vector<pollfd> polls;
  std::vector<ConnectionId> ids;

  while (!stopping) {
    {
      // A client that floods a busy token waits in its socket, as at a device's pipe.
      std::unique_lock lock(queueMutex);
      queueChanged.wait(lock, [&] { return stopping || queue.size() < kMaxQueued; });
    }
    polls.assign(1, pollfd{wake.Get(), POLLIN, 0});
    ids.assign(1, 0);
    for (const auto& [id, fd] : connections) {
      polls.push_back(pollfd{fd->Get(), POLLIN, 0});
      ids.push_back(id);
    }
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polls[0].revents & POLLIN) {
      uint64_t count;
      (void)!::read(wake.Get(), &count, sizeof count);
      std::vector<UniqueFd> accepted;
      {
        std::lock_guard lock(inboxMutex);
        accepted.swap(inbox);
      }
      for (UniqueFd& fd : accepted) {
        const ConnectionId id = nextId++;
        auto connection = std::make_shared<UniqueFd>(std::move(fd));
        connections.emplace(id, connection);
        Push(Event{Event::Connected, id, connection});
      }
    }
    for (size_t i = 1; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      const ConnectionId id = ids[i];
      bool gone = !(polls[i].revents & POLLIN);
      while (!gone) {
        uint8_t message[platform::kHidReportSize + 1];
        const ssize_t got = ::recv(polls[i].fd, message, sizeof message, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) break;
        if (got <= 0) {
          gone = true;
          break;
        }
        if (got != static_cast<ssize_t>(platform::kHidReportSize)) {
          Push(Event{Event::Malformed, id, nullptr});
          continue;
        }
        Event event{Event::Report, id, nullptr};
        std::memcpy(event.report.data(), message, event.report.size());
        Push(std::move(event));
      }
      if (gone) {
        connections.erase(id);
        Push(Event{Event::Closed, id, nullptr});
      }
    }
  }
}

void TokenServer::Worker::Process(const std::atomic<bool>& stopping) {
  std::map<ConnectionId, std::shared_ptr<UniqueFd>> connections;

  // Every connection gets every answer report, the sender's copy last: by the time the
  // sender has read an answer, every other connection holds it too, so the flush before
  // their next exchange discards it (as a HID driver fills every handle's buffer at once).
  auto broadcast = [&](const std::vector<HidReport>& reports, ConnectionId sender) {
    // A sender that hung up while its command ran gets no answer, and nobody else needs
    // one: dropping it keeps a stale answer out of the other connections' input.
    auto it = connections.find(sender);
    if (it == connections.end()) return;
    pollfd state{it->second->Get(), 0, 0};
    if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0) return;
    for (const HidReport& report : reports) {
      for (const auto& [id, fd] : connections)
        if (id != sender) (void)::send(fd->Get(), report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      (void)::send(it->second->Get(), report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  };

  for (;;) {
    Event event;
    {
      std::unique_lock lock(queueMutex);
      queueChanged.wait(lock, [&] { return stopping || !queue.empty(); });
      if (stopping) return;
      event = std::move(queue.front());
      queue.pop_front();
    }
    queueChanged.notify_all();  // room for the reader
    switch (event.kind) {
      case Event::Connected:
        link->Connect(event.id);
        connections.emplace(event.id, std::move(event.connection));
        break;
      case Event::Report:
        broadcast(link->OnReport(event.id, event.report), event.id);
        break;
      case Event::Malformed:
        ++token->Statistics().malformedReports;
        break;
      case Event::Closed:
        link->Disconnect(event.id);
        connections.erase(event.id);
        break;
    }
  }
}

TokenServer::TokenServer(TokenServerOptions options) : options_(std::move(options)) {
  if (options_.tokens == 0 || options_.tokens > kMaxTokens)
    throw TokenServerError("the number of tokens must be 1 to " + std::to_string(kMaxTokens));
  if (options_.attributes.vendorId == 0 && options_.attributes.productId == 0)
    options_.attributes = {KV520_VENDOR_ID, KV520_PRODUCT_ID};

  auto key = std::make_shared<const TokenPrivateKey>(TokenPrivateKey::Load(options_.keyFile));
  stateLock_ = LockFolder(options_.stateDir);
  runtimeLock_ = LockFolder(options_.runtimeDir);

  for (unsigned i = 0; i < options_.tokens; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->token = std::make_unique<EmulatedToken>(options_.stateDir / ("token-" + std::to_string(i)), key,
                                                    options_.token);
    worker->link = std::make_unique<TokenLink>(*worker->token);
    workers_.push_back(std::move(worker));
  }
  try {
    for (unsigned i = 0; i < options_.tokens; ++i) {
      socketPaths_.push_back(options_.runtimeDir / platform::EmulatedTokenSocketName(i));
      workers_[i]->listener = Listen(socketPaths_.back());
    }
  } catch (...) {
    for (const auto& path : socketPaths_) ::unlink(path.c_str());
    throw;
  }

  acceptWake_ = NewEventFd();
  for (auto& worker : workers_) {
    Worker* w = worker.get();
    w->processor = std::thread([this, w] { w->Process(stopping_); });
    w->reader = std::thread([this, w] { w->Read(stopping_); });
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
        if (::send(connection.Get(), hello.data(), hello.size(), MSG_DONTWAIT | MSG_NOSIGNAL) !=
            static_cast<ssize_t>(hello.size()))
          continue;
        {
          std::lock_guard lock(worker.inboxMutex);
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
    worker->WakeAll();
  }
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& worker : workers_) {
    if (worker->reader.joinable()) worker->reader.join();
    if (worker->processor.joinable()) worker->processor.join();
  }
  for (const auto& path : socketPaths_) ::unlink(path.c_str());
  workers_.clear();
}

}  // namespace kv::emulator
