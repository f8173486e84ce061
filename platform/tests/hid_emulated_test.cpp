// The emulated-token backend: socket naming, listing, the hello with its lock and report
// I/O against a small in-test token server, and the token's lock.
#include "platform/hid_emulated.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::EmulatedTokenBackend;
using kv::platform::EmulatedTokenLock;
using kv::platform::HidIo;
using kv::platform::HidOpenError;
using kv::platform::HidReport;
using kv::platform::UniqueFd;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(EmulatedHello, RoundTripAndRejection) {
  auto hello = kv::platform::EncodeEmulatedHello({0x4B56, 0x0520}, {65, 65, 65});
  auto decoded = kv::platform::DecodeEmulatedHello(hello);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->first.vendorId, 0x4B56);
  EXPECT_EQ(decoded->first.productId, 0x0520);
  EXPECT_EQ(decoded->second.featureReportLength, 65);

  auto bad = hello;
  bad[0] = 'X';
  EXPECT_FALSE(kv::platform::DecodeEmulatedHello(bad));
  EXPECT_FALSE(kv::platform::DecodeEmulatedHello(std::span(hello.data(), hello.size() - 1)));
}

TEST(EmulatedSocketNames, OnlyCanonicalNamesAreTokens) {
  EXPECT_EQ(kv::platform::EmulatedTokenSocketName(3), "kvtoken-3.sock");
  EXPECT_EQ(kv::platform::EmulatedTokenIndex("kvtoken-12.sock"), 12u);
  for (const char* name : {"kvtoken-.sock", "kvtoken-01.sock", "kvtoken-1.socket", "kvtoken-x.sock",
                           "xkvtoken-1.sock", "kvtoken-1234567.sock"})
    EXPECT_FALSE(kv::platform::EmulatedTokenIndex(name)) << name;
}

TEST(EmulatedBackend, ListsTokenSocketsInIndexOrder) {
  TempDir temp;
  for (const char* name : {"kvtoken-10.sock", "kvtoken-2.sock", "kvtoken-0.sock", "other.sock", "kvtoken-01.sock"})
    std::ofstream(temp.Path() / name) << "";
  EmulatedTokenBackend backend(temp.Path());
  auto list = backend.ListInterfaces();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::string>{temp.Path() / "kvtoken-0.sock", temp.Path() / "kvtoken-2.sock",
                                             temp.Path() / "kvtoken-10.sock"}));

  EmulatedTokenBackend none(temp.Path() / "absent");
  ASSERT_TRUE(none.ListInterfaces());
  EXPECT_TRUE(none.ListInterfaces()->empty());
}

// A listening socket that greets one connection with `greet` and then echoes reports
// with the first payload byte incremented. One that no client reached stops listening when
// it goes, so that a failed open ends the test instead of holding it up.
class TinyTokenServer {
 public:
  using Greeting = std::function<void(int connection)>;

  TinyTokenServer(const fs::path& path, Greeting greet) : greet_(std::move(greet)) {
    listener_.Reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    const kv::platform::SocketAddress address(path);
    EXPECT_EQ(::bind(listener_.Get(), address.Get(), address.Size()), 0);
    EXPECT_EQ(::listen(listener_.Get(), 4), 0);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyTokenServer() {
    ::shutdown(listener_.Get(), SHUT_RDWR);  // wakes an accept still waiting
    thread_.join();
  }

 private:
  void Serve() {
    UniqueFd c(::accept(listener_.Get(), nullptr, nullptr));
    greet_(c.Get());
    uint8_t r[65];
    while (::recv(c.Get(), r, sizeof r, 0) == 65) {
      ++r[1];
      ::send(c.Get(), r, sizeof r, MSG_NOSIGNAL);
    }
  }
  Greeting greet_;
  UniqueFd listener_;
  std::thread thread_;
};

// The greeting of kvtokend: the hello with the connection's own open of the token's lock.
TinyTokenServer::Greeting Hello(const EmulatedTokenLock& lock, uint16_t featureLength = 65) {
  return [&lock, featureLength](int connection) {
    const auto hello = kv::platform::EncodeEmulatedHello({0x4B56, 0x0520}, {65, 65, featureLength});
    EXPECT_TRUE(kv::platform::SendEmulatedHello(connection, hello, lock.HandOut().Get()));
  };
}

// Sends `bytes` with `descriptors` as their ancillary data.
void SendWith(int connection, const std::vector<uint8_t>& bytes, const std::vector<int>& descriptors) {
  iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  if (!descriptors.empty()) {
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(descriptors.size() * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
    std::memcpy(CMSG_DATA(c), descriptors.data(), descriptors.size() * sizeof(int));
  }
  EXPECT_EQ(::sendmsg(connection, &header, MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Also where the socket's path is longer than a socket address holds (a runtime folder
// deep in a long $TMPDIR).
TEST(EmulatedBackend, OpensAfterHelloAndExchangesReports) {
  TempDir temp;
  const fs::path deep =
      kv::platform::testing::PathOfLength(temp.Path(), temp.Path().string().size() + 120, "kvtoken-0.sock");
  ASSERT_GT(deep.string().size(), sizeof sockaddr_un::sun_path);
  for (const fs::path& path : {temp.Path() / "kvtoken-0.sock", deep}) {
    SCOPED_TRACE(path);
    const EmulatedTokenLock lock;
    TinyTokenServer server(path, Hello(lock, 73));

    EmulatedTokenBackend backend(path.parent_path());
    ASSERT_EQ(backend.ListInterfaces(), std::vector<std::string>{path});
    auto opened = backend.Open(path);
    ASSERT_TRUE(opened.device) << static_cast<int>(opened.error);
    EXPECT_EQ(opened.device->GetCaps()->featureReportLength, 73);

    HidReport out{};
    out[1] = 41;
    out[64] = 0x5A;
    ASSERT_EQ(opened.device->WriteReport(out, 1s), HidIo::Ok);
    HidReport in{};
    ASSERT_EQ(opened.device->ReadReport(in, 5s), HidIo::Ok);
    EXPECT_EQ(in[1], 42);
    EXPECT_EQ(in[64], 0x5A);
    EXPECT_EQ(opened.device->ReadReport(in, 20ms), HidIo::TimedOut);

    // The device holds the lock that came with the hello: another open of the token's
    // lock cannot take it while the device's is held.
    const UniqueFd other = lock.HandOut();
    ASSERT_EQ(::flock(opened.device->LockDescriptor(), LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
}

// Every connection gets an open of its own of the one lock: their file locks exclude each
// other, and a lock held on one is let go when its holder closes it.
TEST(EmulatedTokenLock, HandsOutOpensOfOneLock) {
  const EmulatedTokenLock lock;
  const UniqueFd first = lock.HandOut(), second = lock.HandOut();
  ASSERT_TRUE(first && second);
  struct stat a {}, b {};
  ASSERT_EQ(::fstat(first.Get(), &a), 0);
  ASSERT_EQ(::fstat(second.Get(), &b), 0);
  EXPECT_TRUE(a.st_dev == b.st_dev && a.st_ino == b.st_ino);
  EXPECT_EQ(::fcntl(first.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  UniqueFd third = lock.HandOut();
  ASSERT_EQ(::flock(third.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_NE(::flock(first.Get(), LOCK_EX | LOCK_NB), 0);
  third.Reset();
  EXPECT_EQ(::flock(first.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_NE(::flock(second.Get(), LOCK_EX | LOCK_NB), 0);
}

// What is no token's greeting is refused (Other), and so is a socket nobody serves
// (NotFound); a token that does not greet within the limit is slow, not gone (TimedOut).
TEST(EmulatedBackend, RefusesPeersThatAreNoToken) {
  TempDir temp;
  EmulatedTokenBackend backend(temp.Path());
  EXPECT_EQ(backend.Open(temp.Path() / "kvtoken-0.sock").error, HidOpenError::NotFound);

  const auto hello = kv::platform::EncodeEmulatedHello({0x4B56, 0x0520}, {65, 65, 65});
  const std::vector<uint8_t> helloBytes(hello.begin(), hello.end());
  const EmulatedTokenLock lock;
  const struct Case {
    const char* what;
    TinyTokenServer::Greeting greet;
    HidOpenError error;
  } cases[] = {
      {"not a hello", [](int c) { SendWith(c, {'H', 'T', 'T', 'P'}, {}); }, HidOpenError::Other},
      {"a hello without its lock", [&](int c) { SendWith(c, helloBytes, {}); }, HidOpenError::Other},
      {"a hello with two descriptors",
       [&](int c) {
         const UniqueFd one = lock.HandOut(), two = lock.HandOut();
         SendWith(c, helloBytes, {one.Get(), two.Get()});
       },
       HidOpenError::Other},
      {"a lock without a hello", [&](int c) { SendWith(c, {'H', 'T', 'T', 'P'}, {lock.HandOut().Get()}); },
       HidOpenError::Other},
      {"no greeting in time", [](int) {}, HidOpenError::TimedOut},
  };
  kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "200");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const fs::path path = temp.Path() / kv::platform::EmulatedTokenSocketName(static_cast<unsigned>(i + 1));
    TinyTokenServer server(path, cases[i].greet);
    auto opened = backend.Open(path);
    EXPECT_FALSE(opened.device);
    EXPECT_EQ(opened.error, cases[i].error);
  }
}

}  // namespace

namespace {

// A token socket served by a process of another user is refused. Needs root, which can
// run the server under another user ID.
TEST(EmulatedBackend, RefusesATokenOfAnotherUser) {
  if (!kv::platform::testing::IsRoot()) GTEST_SKIP() << kv::platform::testing::kRootNeeded;
  TempDir temp;
  fs::permissions(temp.Path(), fs::perms::all);
  const fs::path path = temp.Path() / "kvtoken-0.sock";
  const kv::platform::testing::UserProcess server(kv::platform::testing::kVictim, [&](const auto& ready) {
    UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    const kv::platform::SocketAddress address(path);
    if (::bind(listener.Get(), address.Get(), address.Size()) != 0 || ::listen(listener.Get(), 1) != 0)
      ::_exit(1);
    ready();
    const EmulatedTokenLock lock;
    UniqueFd c(::accept(listener.Get(), nullptr, nullptr));
    Hello(lock)(c.Get());
    for (;;) ::pause();  // the connection stays open until the test is done
  });
  ASSERT_TRUE(server.Started());
  auto opened = EmulatedTokenBackend(temp.Path()).Open(path);
  EXPECT_FALSE(opened.device);
  EXPECT_EQ(opened.error, HidOpenError::AccessDenied);
}

}  // namespace
