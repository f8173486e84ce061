// Several processes with several threads each send commands to one token at once: every
// answer must reach its sender, and the token must never see one exchange's reports
// interleaved with another's.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"

extern char** environ;

namespace {

struct Statistics {
  uint32_t commands, reports, interleavedReports, malformedReports, keyRequests;
};

Statistics ReadStatistics(const KVContext& context) {
  auto command = kv::devlib::testing::MakeCommand(0xD1);
  EXPECT_EQ(kv::devlib::testing::Send(context, command), KV_S_SUCCESS);
  EXPECT_EQ(command.wReplyLen, 20);
  uint32_t v[5];
  for (int i = 0; i < 5; ++i) {
    const uint8_t* p = command.bCommand + 6 + 4 * i;
    v[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  return {v[0], v[1], v[2], v[3], v[4]};
}

TEST(ExchangeStress, ProcessesAndThreadsNeverInterleave) {
  kv::emulator::testing::TokenDaemon daemon(1);
  constexpr int kProcesses = 4, kThreads = 4, kExchanges = 30;

  std::vector<pid_t> clients;
  for (int p = 0; p < kProcesses; ++p) {
    std::vector<std::string> args = {KV_EXCHANGE_CLIENT_PATH, std::to_string(kThreads), std::to_string(kExchanges),
                                     std::to_string(p + 1)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    clients.push_back(pid);
  }
  for (pid_t pid : clients) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a client saw a wrong answer";
  }

  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  const Statistics s = ReadStatistics(context);
  EXPECT_EQ(s.interleavedReports, 0u);
  EXPECT_EQ(s.malformedReports, 0u);
  // Each client process: the exchanges plus three commands of its KVOpen; here one more open.
  EXPECT_EQ(s.commands, uint32_t{kProcesses * (kThreads * kExchanges + 3) + 3 + 1});
  EXPECT_EQ(s.keyRequests, uint32_t{kProcesses + 1});
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

}  // namespace
