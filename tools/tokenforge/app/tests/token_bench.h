// Emulated tokens that a test plugs in and pulls out: a kvtokend serving N tokens (with
// its command log) whose sockets are moved into and out of the runtime folder, as
// tokens appear and go on a USB bus.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "kv520_32.h"
#include "platform/hid_emulated.h"
#include "vfs/card_type.h"

namespace kv::tokenforge::testing {

class TokenBench {
 public:
  explicit TokenBench(unsigned tokens)
      : daemon_(emulator::testing::TokenDaemon::Options{tokens, true, {"--command-log"}}) {
    std::filesystem::create_directories(Drawer());
  }

  void Unplug(unsigned token) { std::filesystem::rename(Socket(token), Drawer() / Name(token)); }
  void Plug(unsigned token) { std::filesystem::rename(Drawer() / Name(token), Socket(token)); }
  void UnplugAll(unsigned tokens) {
    for (unsigned i = 0; i < tokens; ++i) Unplug(i);
  }

  // The commands the token has received so far, "INS P1 P2 ... SW" one per line.
  std::vector<std::string> Commands(unsigned token) const {
    std::ifstream log(daemon_.StateDir() / ("token-" + std::to_string(token)) / "commands.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  // Opens the first token and verifies its root's default developer PIN for `use`.
  static void WithDefaultDevPin(const std::function<void(KVContext*)>& use) {
    KVContext context{};
    uint32_t count = 1;
    ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
    ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
    EXPECT_EQ(KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(KV520::CardDefaultDevPin(0)), 24, KV_DEV_PIN),
              KV_S_SUCCESS);
    use(&context);
    KVClose(&context);
  }

  // Erases the first token's root with the default developer PIN: no file system is left.
  static void RemoveFileSystem() {
    WithDefaultDevPin([](KVContext* context) { EXPECT_EQ(KVEraseDir(context, nullptr), KV_S_SUCCESS); });
  }

  emulator::testing::TokenDaemon& Daemon() { return daemon_; }

 private:
  static std::string Name(unsigned token) { return platform::EmulatedTokenSocketName(token); }
  std::filesystem::path Socket(unsigned token) const { return daemon_.RuntimeDir() / Name(token); }
  std::filesystem::path Drawer() const { return daemon_.Folder() / "unplugged"; }

  emulator::testing::TokenDaemon daemon_;
};

}  // namespace kv::tokenforge::testing
