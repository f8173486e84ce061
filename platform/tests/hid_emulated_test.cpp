// The emulated-token backend: socket naming, listing, the hello and report I/O against
// a small in-test token server.
#include "platform/hid_emulated.h"

#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::EmulatedTokenBackend;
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

// A listening socket that answers one connection with `hello` and then echoes reports
// with the first payload byte incremented. One that no client reached stops listening when
// it goes, so that a failed open ends the test instead of holding it up.
class TinyTokenServer {
 public:
  TinyTokenServer(const fs::path& path, std::vector<uint8_t> hello) : hello_(std::move(hello)) {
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
    ::send(c.Get(), hello_.data(), hello_.size(), MSG_NOSIGNAL);
    uint8_t r[65];
    while (::recv(c.Get(), r, sizeof r, 0) == 65) {
      ++r[1];
      ::send(c.Get(), r, sizeof r, MSG_NOSIGNAL);
    }
  }
  std::vector<uint8_t> hello_;
  UniqueFd listener_;
  std::thread thread_;
};

// Also where the socket's path is longer than a socket address holds (a runtime folder
// deep in a long $TMPDIR).
TEST(EmulatedBackend, OpensAfterHelloAndExchangesReports) {
  TempDir temp;
  const fs::path deep =
      kv::platform::testing::PathOfLength(temp.Path(), temp.Path().string().size() + 120, "kvtoken-0.sock");
  ASSERT_GT(deep.string().size(), sizeof sockaddr_un::sun_path);
  for (const fs::path& path : {temp.Path() / "kvtoken-0.sock", deep}) {
    SCOPED_TRACE(path);
    auto hello = kv::platform::EncodeEmulatedHello({0x4B56, 0x0520}, {65, 65, 73});
    TinyTokenServer server(path, {hello.begin(), hello.end()});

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
  }
}

TEST(EmulatedBackend, RefusesPeersThatAreNoToken) {
  TempDir temp;
  EmulatedTokenBackend backend(temp.Path());
  EXPECT_EQ(backend.Open(temp.Path() / "kvtoken-0.sock").error, HidOpenError::NotFound);

  const fs::path path = temp.Path() / "kvtoken-1.sock";
  TinyTokenServer server(path, {'H', 'T', 'T', 'P'});
  auto opened = backend.Open(path);
  EXPECT_FALSE(opened.device);
  EXPECT_EQ(opened.error, HidOpenError::Other);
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
    UniqueFd c(::accept(listener.Get(), nullptr, nullptr));
    const auto hello = kv::platform::EncodeEmulatedHello({0x4B56, 0x0520}, {65, 65, 65});
    ::send(c.Get(), hello.data(), hello.size(), MSG_NOSIGNAL);
    for (;;) ::pause();  // the connection stays open until the test is done
  });
  ASSERT_TRUE(server.Started());
  auto opened = EmulatedTokenBackend(temp.Path()).Open(path);
  EXPECT_FALSE(opened.device);
  EXPECT_EQ(opened.error, HidOpenError::AccessDenied);
}

}  // namespace
