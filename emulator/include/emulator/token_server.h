// Serves emulated tokens on Unix SOCK_SEQPACKET sockets: token n listens on
// <runtime folder>/kvtoken-<n>.sock and keeps its state in <state folder>/token-<n>/.
//
// Every connection first receives the hello of the emulated HID backend, with its own open
// of the token's lock (platform::EmulatedTokenLock), then exchanges 65-byte reports; each token takes the reports of all its connections in the order they
// reached its sockets (by the kernel's receive time, also for reports that wait while the
// token works on a long command), answers on its own thread in that order and sends every
// answer report to all its connections (as a HID device's input reports reach every open
// handle). A socket appears under its final name only once it accepts connections. Once
// the server stops, no answer goes out: a command cut short by the stop is left unanswered.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "emulator/emulated_token.h"
#include "platform/file_lock.h"
#include "platform/hid.h"
#include "platform/unique_fd.h"

namespace kv::emulator {

struct TokenServerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TokenServerOptions {
  unsigned tokens = 1;
  std::filesystem::path runtimeDir;
  std::filesystem::path stateDir;
  std::filesystem::path keyFile;
  TokenOptions token;
  // What the tokens tell the HID backend about themselves.
  platform::HidAttributes attributes;  // default: the kit's vendor and product ID
  platform::HidCaps caps{65, 65, 65};
};

class TokenServer {
 public:
  inline static constexpr unsigned kMaxTokens = 128;

  // Reads the key file and every token's state, locks both folders against a second
  // server and starts serving. Throws TokenServerError, TokenStateError or TokenKeyError
  // with a message fit for the user.
  explicit TokenServer(TokenServerOptions options);
  ~TokenServer();
  TokenServer(const TokenServer&) = delete;
  TokenServer& operator=(const TokenServer&) = delete;

  const std::vector<std::filesystem::path>& SocketPaths() const { return socketPaths_; }

  // Stops every thread, closes the connections and removes the sockets. Idempotent.
  void Stop();

 private:
  struct Worker;
  void Accept();

  TokenServerOptions options_;
  std::optional<platform::FileLock> runtimeLock_, stateLock_;
  std::vector<std::filesystem::path> socketPaths_;
  std::vector<std::unique_ptr<Worker>> workers_;
  platform::UniqueFd acceptWake_;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  bool stopped_ = false;
};

}  // namespace kv::emulator
