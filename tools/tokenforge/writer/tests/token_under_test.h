// The device tests' token: kvtokend with its command log, the first token open, and the
// writer run to its end while its progress is polled.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "kv520_32.h"
#include "stored_token_image.h"
#include "tokenforge/vfs_download.h"
#include "vfs/card_type.h"

namespace kv::tokenforge::testing {

// One line of the token's command log (emulator/command_diagnostics.h).
struct LoggedCommand {
  unsigned ins = 0, p1 = 0, p2 = 0;
  size_t length = 0;
  std::vector<uint8_t> data;  // the first bytes
  unsigned sw = 0;

  uint16_t P1P2() const { return static_cast<uint16_t>(p1 | p2 << 8); }
  uint32_t DataLe(size_t offset, size_t bytes) const {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t{data.at(offset + i)} << (8 * i);
    return value;
  }
};

struct DownloadRun {
  uint32_t exitCode = 0;
  std::vector<uint32_t> percents;  // every poll while the thread ran, then the final one
};

class TokenUnderTest {
 public:
  explicit TokenUnderTest(std::vector<std::string> daemonArguments = {})
      : daemon_(Options(std::move(daemonArguments))) {
    uint32_t count = 1;
    EXPECT_EQ(KVEnum(&context_, &count), KV_S_SUCCESS);
    EXPECT_EQ(KVOpen(&context_), KV_S_SUCCESS);
  }
  ~TokenUnderTest() { KVClose(&context_); }

  KVContext* Context() { return &context_; }
  emulator::testing::TokenDaemon& Daemon() { return daemon_; }

  // What the caller does before a start: select the root and verify its developer PIN.
  void SelectRootWithDevPin(const std::string& devPin = KV520::CardDefaultDevPin(0)) {
    ASSERT_EQ(KVChangeDir(&context_, "\\"), KV_S_SUCCESS);
    ASSERT_EQ(KVVerifyPin(&context_, reinterpret_cast<const uint8_t*>(devPin.data()), 24, KV_DEV_PIN), KV_S_SUCCESS);
  }

  std::string Save(KV520::CKV520Vfs& image, const std::string& name) {
    const std::string path = (daemon_.Folder() / name).string();
    EXPECT_EQ(image.Save(path.c_str()), KV520::VFS_OK);
    return path;
  }

  // Starts the writer and polls it every 2 ms to its end.
  DownloadRun Download(const std::string& imagePath) {
    DownloadRun run;
    const ThreadHandle handle = StartVfsDownload(&context_, imagePath.c_str());
    EXPECT_NE(handle, kInvalidThreadHandle);
    if (handle == kInvalidThreadHandle) return run;
    while (WaitForThread(handle, std::chrono::milliseconds(2)) == ThreadWait::TimedOut)
      run.percents.push_back(GetVfsDownloadPercent());
    run.exitCode = GetThreadExitCode(handle).value_or(0xDEADDEAD);
    run.percents.push_back(GetVfsDownloadPercent());
    EXPECT_TRUE(CloseThreadHandle(handle));
    return run;
  }

  std::unique_ptr<KV520::CKV520Vfs> StoredImage() const { return StoredTokenImage(daemon_.StateDir() / "token-0"); }

  // The token's command log (the daemon runs with --command-log).
  std::vector<LoggedCommand> CommandLog() const {
    std::vector<LoggedCommand> log;
    std::ifstream in(daemon_.StateDir() / "token-0" / "commands.log");
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      LoggedCommand c;
      std::string data;
      fields >> std::hex >> c.ins >> c.p1 >> c.p2 >> std::dec >> c.length >> data >> std::hex >> c.sw;
      for (size_t i = 0; data != "-" && i + 1 < data.size(); i += 2)
        c.data.push_back(static_cast<uint8_t>(std::stoul(data.substr(i, 2), nullptr, 16)));
      log.push_back(c);
    }
    return log;
  }
  std::vector<LoggedCommand> CommandLogSince(size_t mark) const {
    std::vector<LoggedCommand> log = CommandLog();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log.size())));
    return log;
  }

 private:
  static emulator::testing::TokenDaemon::Options Options(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--command-log");
    return {1, true, std::move(arguments)};
  }

  emulator::testing::TokenDaemon daemon_;
  KVContext context_{};
};

inline std::vector<unsigned> Instructions(const std::vector<LoggedCommand>& log) {
  std::vector<unsigned> ins;
  for (const auto& c : log) ins.push_back(c.ins);
  return ins;
}

}  // namespace kv::tokenforge::testing
