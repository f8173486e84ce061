// X displays for tests: a private Xvfb, and display names where nothing answers.
#include "ui/testing/x_displays.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

// Passed to posix_spawnp so Xvfb inherits this process's environment.
extern char** environ;

namespace kv::ui::testing {
namespace {

// The descriptor on which Xvfb writes the display number it took, once it accepts clients.
constexpr int kDisplayNumberFd = 3;

// Reads the display number Xvfb writes on `fd`; empty when it ends or is silent too long.
std::string ReadDisplayNumber(int fd) {
  // Reads one byte at a time until the newline, e.g. "42\n" gives "42"; a partial number without
  // its newline before the deadline also gives empty.
  std::string number;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    pollfd ready{fd, POLLIN, 0};
    // Waits in 100 ms slices so the 30 s deadline is checked even when Xvfb writes nothing.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    // A read of 0 bytes means every write end is closed, i.e. Xvfb has exited.
    if (::read(fd, &c, 1) != 1) return {};
    if (c == '\n') return number;
    number += c;
  }
  return {};
}

// Waits for `pid` to end, at most `limit`; true when it did.
bool Reaped(pid_t pid, std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  do {
    // waitpid answers 0 while the child runs; its pid or -1 both end the wait as reaped. The check
    // runs once even with a zero limit.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < giveUp);
  return false;
}

// Writes an X authority file that holds one MIT-MAGIC-COOKIE-1 cookie of random bytes for
// any address and display (family FamilyWild); false when it cannot.
bool WriteAuthorityFile(const std::filesystem::path& file) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string cookie(16, '\0');
  if (!random.read(cookie.data(), static_cast<std::streamsize>(cookie.size()))) return false;
  // Each field is written as a 16-bit big-endian length followed by its bytes: an empty address,
  // an empty display, the protocol name (18 bytes, so 0x00 0x12) and the 16-byte cookie.
  std::string record = {'\xff', '\xff'};
  for (const std::string& field : {std::string(), std::string(), std::string("MIT-MAGIC-COOKIE-1"), cookie}) {
    record += static_cast<char>(field.size() >> 8);
    record += static_cast<char>(field.size() & 0xff);
    record += field;
  }
  std::ofstream out(file, std::ios::binary);
  return static_cast<bool>(out << record);
}

}  // namespace

PrivateXServer::PrivateXServer(Access access) {
  // -displayfd makes Xvfb choose a free display number and write it on descriptor 3; -noreset
  // keeps the server from resetting when its last client leaves.
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(kDisplayNumberFd),
                                   "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"};
  if (access == Access::CookieOnly) {
    authorityFolder_ = std::make_unique<platform::testing::TempDir>("xauth-");
    const std::filesystem::path file = authorityFolder_->Path() / "authority";
    if (!WriteAuthorityFile(file)) {
      unavailable_ = "no authority file for Xvfb";
      return;
    }
    args.insert(args.end(), {"-auth", file.string()});
  }
  int pipeFds[2];
  // Both ends are close-on-exec; only the copy dup2'd onto descriptor 3 in the child reaches Xvfb.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    unavailable_ = "no pipe for Xvfb's display number";
    return;
  }
  const platform::UniqueFd readEnd(pipeFds[0]);
  platform::UniqueFd writeEnd(pipeFds[1]);
  std::vector<char*> argv;
  // The pointers refer into `args`, which must stay alive until posix_spawnp has run.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), kDisplayNumberFd);
  // Xvfb's standard input and output go to /dev/null, keeping its messages out of the test output.
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp answers an error number rather than setting errno, hence strerror(spawned).
  if (spawned != 0) {
    pid_ = -1;
    unavailable_ = "Xvfb cannot be started (package xvfb): " + std::string(std::strerror(spawned));
    return;
  }
  // Without closing the parent's copy, ReadDisplayNumber would never see end of file when Xvfb
  // dies and would wait the full 30 s.
  writeEnd.Reset();  // the read ends when Xvfb does
  const std::string number = ReadDisplayNumber(readEnd.Get());
  // pid_ stays set here, so the destructor still stops the Xvfb that started but named no display.
  if (number.empty()) {
    unavailable_ = "Xvfb did not start a display";
    return;
  }
  name_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
  if (pid_ <= 0) return;
  // Asked first, so that it removes its socket and lock file.
  ::kill(pid_, SIGTERM);
  // SIGKILL followed by a blocking waitpid only when SIGTERM has not ended it within 10 s.
  if (!Reaped(pid_, std::chrono::seconds(10))) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool PrivateXServer::ShowsAWindow() {
  if (name_.empty()) return false;
  // The connection is made on the first call and kept; once it has an error, every later call
  // answers false.
  if (connection_ == nullptr) connection_ = xcb_connect(name_.c_str(), nullptr);
  if (xcb_connection_has_error(connection_)) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &std::free);
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // Only the root's direct children are checked; any one that is viewable counts.
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr),
        &std::free);
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return true;
  }
  return false;
}

std::string UnusedXDisplayName() {
  // Abstract-namespace X sockets appear in /proc/net/unix as "@/tmp/.X11-unix/XN" at the end of a
  // line, so searching for the path plus a newline catches both that and the filesystem socket.
  std::ifstream in("/proc/net/unix");
  const std::string sockets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Numbers above those people start servers on by hand.
  for (int number = 100;; ++number) {
    const std::string n = std::to_string(number);
    const std::string socket = "/tmp/.X11-unix/X" + n;
    std::error_code error;
    // With an error_code, exists answers false on errors, so a number whose files cannot be
    // checked is taken as free.
    if (std::filesystem::exists(socket, error) || std::filesystem::exists("/tmp/.X" + n + "-lock", error) ||
        sockets.find(socket + "\n") != std::string::npos)
      continue;
    return ":" + n;
  }
}

// The value-initialised address has port 0, so bind lets the system choose a free loopback port;
// getsockname then reads it back.
RefusingXDisplay::RefusingXDisplay() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!socket_ || ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  const int port = ntohs(address.sin_port);
  // E.g. port 45000 gives "localhost:39000". When socket, bind or getsockname fails, name_ stays
  // empty.
  if (port >= 6000) name_ = "localhost:" + std::to_string(port - 6000);
}

}  // namespace kv::ui::testing
