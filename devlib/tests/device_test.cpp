// The device library against kvtokend: enumeration, open and close with their edge
// cases, what KVOpen puts into the context, the wire seen through a recorder, and a token
// that dies or stalls in the middle of an exchange.
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"
#include "protocol/report_cipher.h"
#include "emulator/token_hardware.h"
#include "internal/device_info.h"
#include "platform/testing/hid_recording.h"

namespace {

using kv::devlib::DeviceSlots;
using kv::devlib::testing::Echo;
using kv::devlib::testing::MakeCommand;
using kv::devlib::testing::Send;
using kv::emulator::testing::TokenDaemon;
using namespace std::chrono_literals;

kv::emulator::TokenHardware HardwareOf(const TokenDaemon& daemon, int token) {
  const auto file = daemon.StateDir() / ("token-" + std::to_string(token)) / kv::emulator::kHardwareFileName;
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return kv::emulator::ParseHardware(text.str(), file.string());
}

TEST(DeviceSlots, EnumeratesTwoTokensIntoArraysOfEverySize) {
  TokenDaemon daemon(2);
  uint32_t count = 99;
  EXPECT_EQ(KVEnum(nullptr, &count), KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 2u);

  KVContext one[1];
  count = 1;
  EXPECT_EQ(KVEnum(one, &count), KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 2u);

  KVContext three[3];
  std::memset(three, 0xCC, sizeof three);
  count = 2;
  EXPECT_EQ(KVEnum(three, &count), KV_S_SUCCESS);
  EXPECT_EQ(count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    KVContext expected{};
    expected.dwIndex = i;
    EXPECT_EQ(std::memcmp(&three[i], &expected, sizeof expected), 0) << i;  // zeros but the index
    EXPECT_EQ(std::string(DeviceSlots[i].szPath), daemon.SocketPaths()[i].string());
  }
  EXPECT_EQ(three[2].dwIndex, 0xCCCCCCCCu);  // beyond the count: untouched
  EXPECT_EQ(kv::devlib::DeviceCount, 2u);
}

TEST(DeviceSlots, NoTokenIsSuccessWithACountOfZero) {
  kv::platform::testing::TempDir empty;
  kv::platform::testing::ScopedEnv run("KV520_RUNTIME_DIR", empty.Path().string());
  uint32_t count = 5;
  EXPECT_EQ(KVEnum(nullptr, &count), KV_S_SUCCESS);
  EXPECT_EQ(count, 0u);
}

TEST(DeviceSlots, OpenFillsTheContextFromTheToken) {
  TokenDaemon daemon(2);
  KVContext contexts[2];
  uint32_t count = 2;
  ASSERT_EQ(KVEnum(contexts, &count), KV_S_SUCCESS);
  std::memset(contexts[1].dwReserved, 0xEE, sizeof contexts[1].dwReserved);
  contexts[1].dwCustomer = 0xEEEEEEEE;
  ASSERT_EQ(KVOpen(&contexts[1]), KV_S_SUCCESS);

  const auto hardware = HardwareOf(daemon, 1);
  const KVContext& c = contexts[1];
  EXPECT_EQ(c.dwIndex, 1u);
  EXPECT_EQ(c.dwVersion, static_cast<uint32_t>(hardware.cosMajor << 8 | hardware.cosMinor));
  EXPECT_NE(c.hLock, 0u);
  for (uint32_t r : c.dwReserved) EXPECT_EQ(r, 0u);
  EXPECT_EQ(c.dwCustomer, hardware.customer);
  EXPECT_EQ(std::memcmp(c.bAtr, hardware.atr.data(), 16), 0);
  EXPECT_EQ(std::memcmp(c.bID, hardware.serial.data(), 8), 0);
  EXPECT_EQ(c.dwAtrLen, 16u);
  EXPECT_NE(std::memcmp(c.bID, HardwareOf(daemon, 0).serial.data(), 8), 0);  // the other token's differs

  // The serial number stays the token's across a daemon restart.
  EXPECT_EQ(KVClose(&contexts[1]), KV_S_SUCCESS);
  daemon.Stop();
  daemon.Start();
  ASSERT_EQ(KVOpen(&contexts[1]), KV_S_SUCCESS);
  EXPECT_EQ(std::memcmp(contexts[1].bID, hardware.serial.data(), 8), 0);
  EXPECT_EQ(KVClose(&contexts[1]), KV_S_SUCCESS);
}

TEST(DeviceSlots, OpenTwiceCloseTwiceAndReopenWithoutAScan) {
  TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  const KVContext opened = context;

  EXPECT_EQ(KVOpen(&context), KV_E_ALREADY_OPENED);
  EXPECT_EQ(std::memcmp(&context, &opened, sizeof context), 0);
  std::vector<uint8_t> answer;
  EXPECT_EQ(Echo(context, {1, 2, 3}, answer), KV_S_SUCCESS);  // the slot still works
  EXPECT_EQ(answer, (std::vector<uint8_t>{1, 2, 3}));

  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  EXPECT_EQ(context.hLock, 0u);
  EXPECT_EQ(context.dwVersion, opened.dwVersion);  // the rest is kept
  EXPECT_EQ(std::memcmp(context.bID, opened.bID, 8), 0);
  EXPECT_EQ(KVClose(&context), KV_E_INVALID_CONTEXT);
  EXPECT_EQ(Echo(context, {1}, answer), KV_E_INVALID_CONTEXT);

  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);  // same slot, no new KVEnum
  EXPECT_EQ(Echo(context, {4}, answer), KV_S_SUCCESS);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

TEST(DeviceSlots, OnlyTheLowByteOfTheIndexNamesTheSlot) {
  TokenDaemon daemon(2);
  uint32_t count = 0;
  ASSERT_EQ(KVEnum(nullptr, &count), KV_E_INSUFFICIENT_BUFFER);

  KVContext high{};
  high.dwIndex = 0x101;  // slot 1
  ASSERT_EQ(KVOpen(&high), KV_S_SUCCESS);
  EXPECT_EQ(DeviceSlots[1].bOpened, 1);
  EXPECT_EQ(KVClose(&high), KV_S_SUCCESS);

  KVContext five{};
  five.dwIndex = 0x105;  // slot 5: no token was put there
  EXPECT_EQ(KVOpen(&five), KV_E_KEY_REMOVED);
  EXPECT_EQ(KVClose(&five), KV_E_INVALID_CONTEXT);

  for (uint32_t index : {0x80u, 0xFFu, 0x180u}) {
    KVContext bad{};
    bad.dwIndex = index;
    EXPECT_EQ(KVOpen(&bad), KV_E_INVALID_CONTEXT) << index;
    EXPECT_EQ(KVClose(&bad), KV_E_INVALID_CONTEXT) << index;
    kv::devlib::DeviceInfo info;
    EXPECT_EQ(kv::devlib::CmdGetDeviceInfo(&bad, &info), KV_E_INVALID_CONTEXT) << index;
  }
}

TEST(DeviceWire, OpenSendsThePlainKeyRequestThenEncipheredCommands) {
  TokenDaemon daemon(1);
  auto trace = std::make_shared<kv::platform::testing::HidTrace>();
  kv::platform::testing::ScopedHidBackends use(
      {std::make_shared<kv::platform::testing::RecordingHidBackend>(kv::platform::HidBackends(), trace)});
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  trace->Clear();
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);

  const auto writes = trace->Writes();
  ASSERT_EQ(writes.size(), 3u);  // key request, device information, customer number
  kv::platform::HidReport keyRequest{};
  const uint8_t head[] = {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, 0x47, 0x47, 0x4B, 0x00, 0x00};
  std::memcpy(keyRequest.data(), head, sizeof head);
  EXPECT_EQ(writes[0], keyRequest);
  ASSERT_EQ(trace->Reads().size(), 2u + 1u + 1u);  // 66 answer bytes in two reports, then one each

  // The next two travel under the key the token handed out.
  const uint8_t* key = DeviceSlots[0].bChannelKey;
  for (int i = 1; i <= 2; ++i) {
    kv::platform::HidReport plain = writes[i];
    kv::protocol::TokenDecipherCommand(&writes[i][1], &plain[1], key);
    const uint8_t ins = i == 1 ? 0xCA : 0xCC;
    const uint8_t expected[] = {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x06, 0x00, ins, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(plain.data(), expected, sizeof expected), 0) << i;
    EXPECT_NE(std::memcmp(writes[i].data(), expected, sizeof expected), 0) << i;  // not plain on the wire
  }

  // Every open agrees a fresh key.
  uint8_t first[8];
  std::memcpy(first, key, 8);
  ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  EXPECT_NE(std::memcmp(first, DeviceSlots[0].bChannelKey, 8), 0);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

TEST(DeviceWire, UnknownCommandsComeBackAsTheirRawStatusWord) {
  TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  auto command = MakeCommand(0x77);
  EXPECT_EQ(Send(context, command), 0x00006D00u);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

TEST(DeviceWire, TwoTokensServeTwoThreadsAtOnce) {
  TokenDaemon daemon(2);
  KVContext contexts[2];
  uint32_t count = 2;
  ASSERT_EQ(KVEnum(contexts, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&contexts[0]), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&contexts[1]), KV_S_SUCCESS);
  // Token 0 takes 2 s over its answer; token 1 answers meanwhile.
  auto slow = std::async(std::launch::async, [&] {
    std::vector<uint8_t> answer;
    return Echo(contexts[0], {9}, answer, 2000);
  });
  std::vector<uint8_t> answer;
  EXPECT_EQ(Echo(contexts[1], {7}, answer), KV_S_SUCCESS);
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);  // still waiting on token 0
  EXPECT_EQ(slow.get(), KV_S_SUCCESS);
  KVClose(&contexts[0]);
  KVClose(&contexts[1]);
}

TEST(DeadToken, KilledInTheMiddleOfAnExchangeGivesCommErrorPromptly) {
  kv::platform::testing::ScopedEnv limit("KV520_REPORT_TIMEOUT_MS", "30000");
  TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);

  const auto start = std::chrono::steady_clock::now();
  auto pending = std::async(std::launch::async, [&] {
    std::vector<uint8_t> answer;
    return Echo(context, std::vector<uint8_t>(200, 0x5A), answer, 10000);  // the token sits on it
  });
  std::this_thread::sleep_for(300ms);
  daemon.Signal(SIGKILL);
  EXPECT_EQ(pending.get(), KV_E_COMM_ERROR);
  // Well before both the token's 10 s and the 30 s wait limit: the caller saw the end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);

  std::vector<uint8_t> answer;
  const uint32_t next = Echo(context, {1}, answer);
  EXPECT_TRUE(next == KV_E_COMM_ERROR || next == KV_E_ERROR_UNKNOWN) << std::hex << next;
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  EXPECT_EQ(KVOpen(&context), KV_E_KEY_REMOVED);  // its socket is gone
}

TEST(DeadToken, AStalledTokenRunsIntoTheWaitLimit) {
  kv::platform::testing::ScopedEnv limit("KV520_REPORT_TIMEOUT_MS", "300");
  TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  daemon.Signal(SIGSTOP);
  std::vector<uint8_t> answer;
  EXPECT_EQ(Echo(context, {1, 2}, answer), KV_E_COMM_ERROR);
  daemon.Signal(SIGCONT);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
}

// A token slow to greet a new handle (its daemon stopped) is no pulled token: KVOpen
// answers KV_E_COMM_ERROR, a transfer that timed out, and leaves the slot closed; the open
// works once the daemon goes on. Where nothing serves the socket any more, the token is
// gone: KV_E_KEY_REMOVED.
TEST(DeadToken, ASlowGreetingIsNoPulledToken) {
  kv::platform::testing::ScopedEnv limit("KV520_REPORT_TIMEOUT_MS", "200");
  TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  daemon.Signal(SIGSTOP);
  EXPECT_EQ(KVOpen(&context), KV_E_COMM_ERROR);
  EXPECT_EQ(KVClose(&context), KV_E_INVALID_CONTEXT) << "the slot stays closed";
  daemon.Signal(SIGCONT);
  EXPECT_EQ(KVOpen(&context), KV_S_SUCCESS);
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  daemon.Signal(SIGKILL);  // its socket stays, with nobody behind it
  EXPECT_EQ(KVOpen(&context), KV_E_KEY_REMOVED);
}

}  // namespace
