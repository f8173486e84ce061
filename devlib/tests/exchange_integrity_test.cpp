// Every success carries the answer to its own command, also when a process dies while the
// token still works on its command, or an exchange gives up on a slow command whose answer
// comes later.
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::emulator::testing::TokenDaemon;

using kv::devlib::testing::AllOutput;
using kv::devlib::testing::Client;
using kv::devlib::testing::NextLine;
using kv::devlib::testing::Spawn;
using kv::devlib::testing::Wait;

class ExchangeIntegrity : public ::testing::Test {
 protected:
  void Open(KVContext& context) { ASSERT_EQ(kv::devlib::testing::OpenFirstToken(context), KV_S_SUCCESS); }

  TokenDaemon daemon_{1};
};

// Clients echo and run a program on four threads each while another client is killed
// just after sending a command the token works on for a second and a half.
TEST_F(ExchangeIntegrity, AClientKilledMidCommandLeavesEveryOtherAnswerRight) {
  std::vector<std::string> programArgs;
#ifdef KV_EXEC_PROBE_BINARY
  {
    std::ifstream in(KV_EXEC_PROBE_BINARY, std::ios::binary);
    const std::vector<uint8_t> probe(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(probe.empty());
    KVContext context{};
    Open(context);
    const char devPin[] = "409613754096137540961375";
    ASSERT_EQ(KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(devPin), 24, KV_DEV_PIN), KV_S_SUCCESS);
    ASSERT_EQ(KVCreateFile(&context, "0010", static_cast<uint32_t>(probe.size()), FILE_TYPE_EXE), KV_S_SUCCESS);
    ASSERT_EQ(KVWriteFile(&context, "0010", 0, probe.data(), static_cast<uint32_t>(probe.size())), KV_S_SUCCESS);
    ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
    programArgs = {"--program", "0010"};
  }
#endif

  Client slow = Spawn({"1", "1", "99", "--slow", "1500"});
  ASSERT_EQ(NextLine(slow), "sending");
  std::vector<Client> clients;
  for (int p = 0; p < 3; ++p) {
    std::vector<std::string> args = {"4", "20", std::to_string(p + 1)};
    args.insert(args.end(), programArgs.begin(), programArgs.end());
    clients.push_back(Spawn(args));
  }
  ::usleep(100 * 1000);  // the slow command is on the token
  ASSERT_EQ(::kill(slow.pid, SIGKILL), 0);
  const int slowStatus = Wait(slow);
  EXPECT_TRUE(WIFSIGNALED(slowStatus));

  for (Client& client : clients) {
    const int status = Wait(client);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "a call returned success with another command's answer";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every call of the other clients succeeds";
  }
}

// One process: a command outlasts the report time limit and its answer arrives later.
// Calls after it either fail (while the token still owes that answer) or succeed with
// their own answer; never success with the slow command's answer.
TEST_F(ExchangeIntegrity, ATimedOutCommandsLateAnswerIsNeverTakenForTheNext) {
  kv::platform::testing::ScopedEnv limit("KV520_REPORT_TIMEOUT_MS", "200");
  KVContext context{};
  Open(context);
  std::vector<uint8_t> answer;
  const std::vector<uint8_t> slowData(30, 0x5A);
  EXPECT_EQ(kv::devlib::testing::Echo(context, slowData, answer, 700), KV_E_COMM_ERROR);

  int succeeded = 0, failed = 0;
  for (int i = 0; i < 12; ++i) {
    std::vector<uint8_t> data(10 + i, static_cast<uint8_t>(i));
    answer.clear();
    const uint32_t r = kv::devlib::testing::Echo(context, data, answer);
    if (r == KV_S_SUCCESS) {
      ++succeeded;
      EXPECT_EQ(answer, data) << "call " << i << " got another command's answer";
    } else {
      ++failed;
      EXPECT_EQ(r, KV_E_COMM_ERROR);
    }
  }
  EXPECT_GT(failed, 0) << "the token was still busy right after the time-out";
  EXPECT_GE(succeeded, 8) << "once the late answer is in, calls succeed again";
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

// Process A (report limit 1 s) sends a command the token works on for 3 s, gives up on it,
// and 300 ms later sends three more. Process B (limit 1.5 s) opens the token while it still
// works and times out too. Neither the token's late answer nor B's time-out may make one
// of A's later calls succeed with the answer of the slow command. A call made while the
// token is still busy may fail (its key request may take the late answer of a key request
// given up before it, A's own or B's); once the token is idle, A's next call gets its own
// answer. Without B the same holds.
TEST_F(ExchangeIntegrity, AnotherProcesssTimeOutNeverHandsThisProcessAnOldAnswer) {
  for (int round = 0; round < 4; ++round) {
    const bool withB = round != 0;
    SCOPED_TRACE(withB ? "with B, round " + std::to_string(round) : std::string("without B"));
    Client a = Spawn({"0", "0", "65", "--steps", "S3000,P300,Q,R,T"}, "1000");
    std::vector<Client> others;
    if (withB) {
      ::usleep(1150 * 1000);
      others.push_back(Spawn({"0", "0", "66", "--steps", "B"}, "1500"));
    }
    const std::string output = AllOutput(a);
    const int status = Wait(a);
    for (Client& b : others) {
      const std::string bOutput = AllOutput(b);
      const int bStatus = Wait(b);
      EXPECT_EQ(bOutput.find("WRONG"), std::string::npos) << bOutput;
      EXPECT_TRUE(WIFEXITED(bStatus) && WEXITSTATUS(bStatus) != 1);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output.find("WRONG"), std::string::npos) << "a call succeeded with another call's answer:\n"
                                                       << output;
    EXPECT_EQ(output.rfind("opened\nS failed F0000003\n", 0), 0u) << "the slow command timed out:\n" << output;
    EXPECT_NE(output.find("T ok\n"), std::string::npos) << "the token is idle again:\n" << output;
  }

  // The calls the processes gave up do not keep a later open from working.
  KVContext context{};
  Open(context);
  std::vector<uint8_t> answer;
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  EXPECT_EQ(kv::devlib::testing::Echo(context, data, answer), KV_S_SUCCESS);
  EXPECT_EQ(answer, data);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

// Commands that wait while the token works on a long one are answered in the order they
// were sent, whichever process sent them, so an answer to a later command tells that
// every earlier one has been answered. P1 opens first and sends its command last; P2's
// command times out while it waits, and P2's next call follows P1's answer.
TEST_F(ExchangeIntegrity, CommandsWaitingForABusyTokenAreAnsweredInTheOrderSent) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Client p1 = Spawn({"0", "0", "1", "--steps", "P2000,X"}, "5000");
    ::usleep(200 * 1000);
    Client p2 = Spawn({"0", "0", "2", "--steps", "P800,Y500,P600,Z,W"}, "1500");
    ::usleep(200 * 1000);
    Client p0 = Spawn({"0", "0", "3", "--steps", "S3000"}, "1000");
    std::string outputs;
    for (Client* client : {&p0, &p1, &p2}) {
      const std::string output = AllOutput(*client);
      const int status = Wait(*client);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << output;
      outputs += output;
    }
    EXPECT_EQ(outputs.find("WRONG"), std::string::npos) << "a call succeeded with another call's answer:\n"
                                                        << outputs;
    EXPECT_NE(outputs.find("X ok\n"), std::string::npos) << outputs;
    EXPECT_NE(outputs.find("W ok\n"), std::string::npos) << outputs;
  }
}

}  // namespace
