// X displays for the tests of the window programs' start: an X server of the test's own
// (Xvfb) to start on, or one that refuses every client, and display names where nothing
// answers, as a stale DISPLAY has them.
//
//   kv::ui::testing::PrivateXServer server;
//   if (!server.Unavailable().empty()) GTEST_SKIP() << server.Unavailable();
//   ... DISPLAY=server.Name() ... server.ShowsAWindow() ...
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"

struct xcb_connection_t;

namespace kv::ui::testing {

// Xvfb on a display number it finds free, stopped (and its socket removed) on destruction.
class PrivateXServer {
 public:
  // Who may connect: anyone who can reach the server, or only clients that show the
  // server's own random cookie, which no client has (every connection is refused, as by a
  // server whose authority file the client cannot find).
  enum class Access { Open, CookieOnly };

  explicit PrivateXServer(Access access = Access::Open);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N"; empty when there is no server.
  const std::string& Name() const { return name_; }
  // Why there is no server (Xvfb not installed, or it did not start); empty when there is.
  const std::string& Unavailable() const { return unavailable_; }
  // Whether a window is shown (mapped at the top level) on the display now.
  bool ShowsAWindow();

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string unavailable_;
  xcb_connection_t* connection_ = nullptr;
  std::unique_ptr<platform::testing::TempDir> authorityFolder_;  // the server's cookie (CookieOnly)
};

// ":N" for a display number N that no X server has (no socket of it, in the file system or
// the abstract namespace).
std::string UnusedXDisplayName();

// A TCP port bound here and not listening, so that every connection to it is refused:
// "localhost:N" names it as the X display of port 6000 + N, the name that an ssh login
// forwards X under, here with its forwarding gone.
class RefusingXDisplay {
 public:
  RefusingXDisplay();
  // "localhost:N"; empty when the port the system gave is below 6000 (no display has it).
  const std::string& Name() const { return name_; }

 private:
  platform::UniqueFd socket_;
  std::string name_;
};

}  // namespace kv::ui::testing
