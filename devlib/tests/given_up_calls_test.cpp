// Calls that give up while the token is busy, in real processes against kvtokend: every
// call either fails or succeeds with its own command's answer, whatever happens meanwhile
// (many channels giving up, inputs so full that answers are dropped, a stalled daemon,
// another channel's answer that reads as a broken one, a failed open, a key request given
// up, a damaged answer, a daemon gone for good), and once the token is idle again every
// context works on its next call.
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "device_helpers.h"
#include "emulator/testing/token_daemon.h"
#include "internal/channel_key.h"
#include "platform/hex_digits.h"
#include "platform/hid.h"
#include "platform/testing/temp_dir.h"
#include "protocol/report_cipher.h"

namespace {

using namespace std::chrono_literals;
using kv::devlib::testing::AllOutput;
using kv::devlib::testing::Client;
using kv::devlib::testing::Go;
using kv::devlib::testing::NextLine;
using kv::devlib::testing::Spawn;
using kv::devlib::testing::Wait;
using kv::emulator::testing::TokenDaemon;

const char kDevPin[] = "409613754096137540961375";

// "5001", "5002" ...: the file the n-th client asks about (n from 0).
std::string FileId(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", 0x5001 + n);
  return text;
}

// The client's step that asks for the information of that file.
std::string FileStep(int n) {
  std::string step = "F";
  step += FileId(n);
  return step;
}

// The client's comma-separated steps.
std::string Steps(std::initializer_list<std::string> steps) {
  std::string joined;
  for (const std::string& step : steps) {
    if (!joined.empty()) joined += ',';
    joined += step;
  }
  return joined;
}

class GivenUpCalls : public ::testing::Test {
 protected:
  explicit GivenUpCalls(TokenDaemon::Options options = {}) : daemon_(std::move(options)) {}

  void Open(KVContext& context) { ASSERT_EQ(kv::devlib::testing::OpenFirstToken(context), KV_S_SUCCESS); }

  // Data files FileId(0) to FileId(n - 1) in the root, of FileInfoSize bytes each.
  void MakeFiles(int n) {
    KVContext context{};
    Open(context);
    ASSERT_EQ(KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(kDevPin), 24, KV_DEV_PIN), KV_S_SUCCESS);
    for (int i = 0; i < n; ++i) {
      const std::string id = FileId(i);
      const auto size = kv::devlib::testing::FileInfoSize(static_cast<uint16_t>(std::stoul(id, nullptr, 16)));
      ASSERT_EQ(KVCreateFile(&context, id.c_str(), size, FILE_TYPE_DATA), KV_S_SUCCESS) << id;
    }
    ASSERT_EQ(KVClose(&context), KV_S_SUCCESS);
  }

  // The token's serial number as the client's --serial takes it.
  std::string Serial() {
    KVContext context{};
    Open(context);
    EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
    return kv::platform::HexText(context.bID, sizeof context.bID);
  }

  // Runs a client to its end; its output, which must carry no wrong answer.
  static std::string Finish(Client& client) {
    const std::string output = AllOutput(client);
    const int status = Wait(client);
    EXPECT_EQ(output.find("WRONG"), std::string::npos) << "a call succeeded with another call's answer:\n" << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << output;
    return output;
  }

  TokenDaemon daemon_;
};

// A long command is given up after 20 ms; then 15 or 19 other processes give up on a file
// information request while it runs; then all ask again with a 3 s limit. Each gets its own
// answers, however many channels gave up a call.
TEST_F(GivenUpCalls, SixteenAndTwentyChannelsThatGaveUpEachGetTheirOwn) {
  MakeFiles(20);
  for (const int channels : {16, 20}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    std::vector<Client> clients;
    clients.push_back(Spawn({"0", "0", "0", "--steps", Steps({"G", "L20", "A1500", "G", "L3000", FileStep(0), "B"})}));
    for (int i = 1; i < channels; ++i)
      clients.push_back(
          Spawn({"0", "0", std::to_string(i), "--steps", Steps({"G", "L20", FileStep(i), "G", "L3000", "C", "D"})}));
    for (Client& client : clients) ASSERT_EQ(NextLine(client), "opened");
    // One after another, each gives up while the token works on the long command.
    for (size_t i = 0; i < clients.size(); ++i) {
      Go(clients[i]);
      EXPECT_EQ(NextLine(clients[i]), std::string(i == 0 ? "A" : "F") + " failed F0000003") << "client " << i;
    }
    for (Client& client : clients) Go(client);
    for (size_t i = 0; i < clients.size(); ++i)
      EXPECT_EQ(Finish(clients[i]), i == 0 ? "F ok\nB ok\n" : "C ok\nD ok\n") << "client " << i;
  }
}

// kvtokend stopped for half a second: A (the newer connection) gives up on a 30 ms command,
// then B (the older one) asks for the serial number and A for file information. The token
// takes the commands in the order they were sent: B gets its answer, and A's next call
// agrees a new key behind them and gets its own.
TEST_F(GivenUpCalls, AStalledDaemonAnswersInTheOrderSentWhicheverConnectionIsOlder) {
  MakeFiles(1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Client b = Spawn({"0", "0", "2", "--steps", "G,L3000,N"});
    ASSERT_EQ(NextLine(b), "opened");
    Client a = Spawn({"0", "0", "1", "--steps", Steps({"G", "L100", "E30", "G", "L3000", FileStep(0), FileStep(0)})});
    ASSERT_EQ(NextLine(a), "opened");
    daemon_.Signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    Go(a);
    EXPECT_EQ(NextLine(a), "E failed F0000003");
    Go(b);
    std::this_thread::sleep_for(100ms);  // B's command waits in its socket
    Go(a);                               // A waits for the lock B holds
    std::this_thread::sleep_until(stopped + 500ms);
    daemon_.Signal(SIGCONT);
    EXPECT_EQ(Finish(b), "N ok\n");
    EXPECT_EQ(Finish(a), "F ok\nF ok\n");
  }
}

// The token processes reports in the order they reached its socket, not in the order of
// its connections: with the daemon stopped, the newer connection sends first.
class ArrivalOrder : public GivenUpCalls {
 protected:
  ArrivalOrder() : GivenUpCalls(TokenDaemon::Options{1, true, {"--command-log"}}) {}
};

TEST_F(ArrivalOrder, TheTokenTakesCommandsInTheOrderTheyArrived) {
  KVContext older{}, newer{};
  Open(older);
  std::memcpy(kv::devlib::DeviceSlots[1].szPath, kv::devlib::DeviceSlots[0].szPath,
              sizeof kv::devlib::DeviceSlots[0].szPath);
  newer.dwIndex = 1;
  ASSERT_EQ(KVOpen(&newer), KV_S_SUCCESS);

  std::vector<std::string> expected;
  for (int round = 0; round < 4; ++round) {
    KVContext* first = round % 2 == 0 ? &newer : &older;
    KVContext* second = first == &newer ? &older : &newer;
    const uint8_t firstTag = static_cast<uint8_t>(0x10 + round), secondTag = static_cast<uint8_t>(0x20 + round);
    daemon_.Signal(SIGSTOP);
    // Each sends outside the lock, so that both commands wait in their sockets at once.
    auto send = [](KVContext* context, uint8_t tag) {
      auto& slot = kv::devlib::DeviceSlots[context->dwIndex];
      auto command = kv::devlib::testing::MakeCommand(0xD0, {tag});
      const uint32_t result = kv::devlib::HidExchange(*kv::devlib::DeviceHandles().Get(slot.hDevice)->hid, command,
                                                      slot.bChannelKey);
      EXPECT_EQ(result, KV_S_SUCCESS);
      EXPECT_EQ(command.bCommand[6], tag);
    };
    std::thread one(send, first, firstTag);
    std::this_thread::sleep_for(100ms);
    std::thread two(send, second, secondTag);
    std::this_thread::sleep_for(100ms);
    daemon_.Signal(SIGCONT);
    one.join();
    two.join();
    char line[32];
    std::snprintf(line, sizeof line, "d0 00 00 1 %02x 9000", firstTag);
    expected.push_back(line);
    std::snprintf(line, sizeof line, "d0 00 00 1 %02x 9000", secondTag);
    expected.push_back(line);
  }
  std::ifstream log(daemon_.StateDir() / "token-0" / "commands.log");
  std::vector<std::string> echoes;
  for (std::string line; std::getline(log, line);)
    if (line.rfind("d0 ", 0) == 0) echoes.push_back(line);
  EXPECT_EQ(echoes, expected);
  EXPECT_EQ(KVClose(&newer), KV_S_SUCCESS);
  EXPECT_EQ(KVClose(&older), KV_S_SUCCESS);
}

// A long command is given up after 1 s; another process opens meanwhile and its key
// request times out (it stays, holding its connection). Once the token is idle, new
// processes open it and work, also after a restart of the daemon; the two processes that
// gave up work on their next calls, the one whose open failed too.
TEST_F(GivenUpCalls, AKeyRequestGivenUpLocksNoLaterOpenOut) {
  const std::string serial = Serial();
  Client slow = Spawn({"0", "0", "1", "--steps", "S3000,G,N", "--serial", serial}, "1000");
  ASSERT_EQ(NextLine(slow), "opened");
  std::this_thread::sleep_for(200ms);
  Client opener = Spawn({"0", "0", "2", "--steps", "G,N", "--serial", serial}, "1000");
  EXPECT_EQ(NextLine(opener), "open failed F0000003");
  EXPECT_EQ(NextLine(slow), "S failed F0000003");
  std::this_thread::sleep_for(2500ms);  // the token is idle again

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "token idle" : "after a restart of the daemon");
    std::vector<Client> fresh;
    for (int i = 0; i < 3; ++i) fresh.push_back(Spawn({"0", "0", std::to_string(10 + i), "--steps", "A,N,B", "--serial", serial}));
    for (Client& client : fresh) EXPECT_EQ(Finish(client), "opened\nA ok\nN ok\nB ok\n");
    if (pass == 0) {
      Go(slow);
      Go(opener);
      EXPECT_EQ(Finish(slow), "N ok\n");
      EXPECT_EQ(Finish(opener), "N ok\n");
      daemon_.Stop();
      daemon_.Start();
    }
  }
}

// A key request's answer travels in plain, alike for every channel: a key request that
// waits behind another process's given-up key request takes that one's answer, and so a
// wrong channel key. The next enciphered command then fails (the token cannot read it and
// answers nothing): no call succeeds with a wrong answer, and the context's next call
// agrees a key of its own and works, without a close and open.
TEST_F(GivenUpCalls, AnotherKeyRequestsLateAnswerGivesAFailureNeverAWrongSuccess) {
  KVContext context{};
  Open(context);  // this connection is there before the other key request goes out
  uint8_t serial[8];
  std::memcpy(serial, context.bID, sizeof serial);
  Client slow = Spawn({"0", "0", "1", "--steps", "S1500,G"}, "500");
  ASSERT_EQ(NextLine(slow), "opened");
  std::this_thread::sleep_for(100ms);
  Client givesUp = Spawn({"0", "0", "2", "--steps", "G"}, "300");
  EXPECT_EQ(NextLine(givesUp), "open failed F0000003");

  {
    // The key request KVOpen makes, sent while the token still works on the slow command.
    kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "2500");
    EXPECT_EQ(kv::devlib::ExchangeChannelKey(&context), KV_S_SUCCESS);
    uint8_t read[8] = {};
    uint32_t length = sizeof read;
    EXPECT_EQ(KVControl(&context, KV_GET_SERIAL_NUMBER, nullptr, 0, read, sizeof read, &length), KV_E_COMM_ERROR)
        << "the channel key taken was the other request's";
    EXPECT_EQ(KVControl(&context, KV_GET_SERIAL_NUMBER, nullptr, 0, read, sizeof read, &length), KV_S_SUCCESS);
    EXPECT_EQ(std::memcmp(read, serial, sizeof serial), 0);
  }
  std::vector<uint8_t> answer;
  EXPECT_EQ(kv::devlib::testing::Echo(context, {1, 2, 3}, answer), KV_S_SUCCESS);
  EXPECT_EQ(answer, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  Go(slow);
  Go(givesUp);
  Finish(slow);
  Finish(givesUp);
}

// Echo data for `stranger` whose answer's first report, as the token enciphers it under
// the stranger's key, reads under `victim`'s key as a report of an answer at an offset of
// 1024 or more: total 2 to 1024, zero byte 0, length 1 to 58. About one report in 73 000
// does by chance; the search varies the length and the first two bytes of the data.
std::vector<uint8_t> DataReadAsABadOffset(const uint8_t* stranger, const uint8_t* victim) {
  for (uint8_t length = 2; length <= 56; ++length) {
    for (uint32_t first = 0; first < 0x10000; ++first) {
      std::vector<uint8_t> data(length, 0x5A);
      data[0] = static_cast<uint8_t>(first >> 8);
      data[1] = static_cast<uint8_t>(first);
      kv::platform::HidReport report{};
      const uint8_t total = static_cast<uint8_t>(length + 2);  // the data and 90 00
      report[2] = total;
      report[6] = total;
      std::memcpy(&report[7], data.data(), data.size());
      report[7 + length] = 0x90;
      kv::protocol::TokenEncipherAnswer(&report[1], &report[1], stranger);
      kv::protocol::HostDecipherAnswer(&report[1], &report[1], victim);
      const unsigned readTotal = report[1] << 8 | report[2], readOffset = report[3] << 8 | report[4];
      if (readTotal >= 2 && readTotal <= 1024 && readOffset >= 1024 && report[5] == 0 && report[6] >= 1 &&
          report[6] <= 58)
        return data;
    }
  }
  ADD_FAILURE() << "no such data";
  return {};
}

// A process gives up on an echo that the token holds for 800 ms; another process's echo,
// held 200 ms, waits behind it. The first answer reaches the second process too, and it
// was chosen so that its report reads, under the second process's key, as a report of a
// broken answer. That proves nothing about the second process's own answer, which is
// still queued: the call waits for it, and the next call gets its own answer.
TEST_F(GivenUpCalls, AnotherChannelsReportThatReadsAsABrokenAnswerEndsNoCall) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Client victim = Spawn({"0", "0", "1", "--steps", "K,G,E200,Y"}, "3000");
    ASSERT_EQ(NextLine(victim), "opened");
    const std::string keyLine = NextLine(victim);
    ASSERT_EQ(keyLine.size(), 20u) << keyLine;
    uint8_t victimKey[8];
    for (int i = 0; i < 8; ++i) victimKey[i] = kv::platform::HexByte(keyLine[4 + 2 * i], keyLine[5 + 2 * i]).value_or(0);

    KVContext stranger{};
    Open(stranger);
    const std::vector<uint8_t> data =
        DataReadAsABadOffset(kv::devlib::DeviceSlots[stranger.dwIndex].bChannelKey, victimKey);
    {
      kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "50");
      std::vector<uint8_t> answer;
      EXPECT_EQ(kv::devlib::testing::Echo(stranger, data, answer, 800), KV_E_COMM_ERROR);
    }
    Go(victim);
    EXPECT_EQ(Finish(victim), "E ok\nY ok\n");
    EXPECT_EQ(KVClose(&stranger), KV_S_SUCCESS);
  }
}

// W and V open the token while another process's given-up command keeps it busy: their
// key requests are given up too, and both opens fail, leaving their slots open without a
// usable key. Once the token is idle, W gives up a 1022-byte echo that the token holds for
// a second, and V sends one while the token still works on it. V's call gets its own answer
// or fails, never W's, and both contexts work on their next calls.
TEST_F(GivenUpCalls, AFailedOpenTakesNoOtherCallsAnswer) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Client busy = Spawn({"0", "0", "9", "--steps", "G,L100,A1500"});
    ASSERT_EQ(NextLine(busy), "opened");
    Go(busy);
    EXPECT_EQ(NextLine(busy), "A failed F0000003");
    Client w = Spawn({"0", "0", "1", "--steps", "G,L100,E1000/1022,G,L3000,Y,Z"}, "100");
    Client v = Spawn({"0", "0", "2", "--steps", "G,L2000,E/1022,Y"}, "100");
    for (Client* client : {&w, &v}) EXPECT_EQ(NextLine(*client), "open failed F0000003");
    Finish(busy);
    std::this_thread::sleep_for(1500ms);  // the token is idle again
    Go(w);
    EXPECT_EQ(NextLine(w), "E failed F0000003");
    Go(v);
    const std::string output = Finish(v);
    EXPECT_TRUE(output == "E ok\nY ok\n" || output == "E failed F0000003\nY ok\n") << output;
    Go(w);
    EXPECT_EQ(Finish(w), "Y ok\nZ ok\n");
  }
}

// Two handles that never agreed a key send echoes enciphered under the all-zero key (as
// the library once did after a failed open), and the first gives up on its own. kvtokend
// reads neither, so neither is answered: the second handle cannot take the first's answer.
TEST_F(GivenUpCalls, HandlesWithoutAKeyShareNone) {
  const uint8_t zero[8] = {};
  auto w = kv::platform::HidOpen(daemon_.SocketPaths()[0].string()).device;
  auto v = kv::platform::HidOpen(daemon_.SocketPaths()[0].string()).device;
  ASSERT_TRUE(w && v);
  auto first = kv::devlib::testing::MakeCommand(0xD0, std::vector<uint8_t>(1016, 0x11), 44, 1);  // held 300 ms
  auto second = kv::devlib::testing::MakeCommand(0xD0, std::vector<uint8_t>(1016, 0x22));
  {
    kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "50");
    EXPECT_EQ(kv::devlib::HidExchange(*w, first, zero), KV_E_COMM_ERROR);
  }
  kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "1000");
  EXPECT_EQ(kv::devlib::HidExchange(*v, second, zero), KV_E_COMM_ERROR);
}

// 73 processes on one token. A1 gives up an echo that the token holds for 2 s; A2 to A40,
// then V, then B1 to B32 each give up an echo of their own behind it (held 30 ms, given
// up at 10 ms). Every answer is 1022 bytes: the 40 answers before V's are 720 reports,
// more than a connection's input holds (278 with Linux's default socket buffer; a hidraw
// handle keeps 64), so V's own answer is dropped, as are those of most A's, and 32 calls
// gave up after V's. Once the token is idle, every context works on its next call, within
// one limit and without anyone's help.
TEST_F(GivenUpCalls, EveryContextWorksOnceTheTokenIsIdleWhateverItsInputDropped) {
  std::vector<Client> clients;  // A1 to A40, V, B1 to B32
  for (int i = 0; i < 73; ++i)
    clients.push_back(Spawn({"0", "0", std::to_string(i + 1), "--steps",
                             Steps({"G", "L10", i == 0 ? "E2000/1022" : "E30/1022", "G", "L3000", "Y"})}));
  for (Client& client : clients) ASSERT_EQ(NextLine(client), "opened");
  for (size_t i = 0; i < clients.size(); ++i) {
    Go(clients[i]);
    EXPECT_EQ(NextLine(clients[i]), "E failed F0000003") << "client " << i;
  }
  {
    // A call of this process goes out behind all of them: once it is answered, so are they.
    kv::platform::testing::ScopedEnv limit(kv::platform::kReportTimeoutVariable, "30000");
    KVContext context{};
    Open(context);
    EXPECT_EQ(KVClose(&context), KV_S_SUCCESS);
  }
  for (Client& client : clients) Go(client);
  for (size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(Finish(clients[i]), "Y ok\n") << "client " << i;
}

// Answers damaged for good (kvtokend's D3): cut after two of three reports, a second report
// at offset 0x0400, and a first report at offset 0x0400, of a three-report and of a
// one-report answer. The call fails, and the context's next calls work without a close and
// open: the first report of an answer that has not begun may be another channel's noise
// and is skipped, so such a call fails only at the limit, and the next one agrees a new key.
TEST_F(GivenUpCalls, AnAnswerCutOrBrokenForGoodWedgesNoContext) {
  for (const char* step : {"M2:0", "M0:2", "M0:1", "M0:1/20"}) {
    SCOPED_TRACE(step);
    Client client = Spawn({"0", "0", "1", "--steps", Steps({step, "A", "B", "N", "C"})}, "300");
    EXPECT_EQ(Finish(client), "opened\nM failed F0000003\nA ok\nB ok\nN ok\nC ok\n");
  }
}

// kvtokend gone for good: every later call of a process that gave up a call says the
// device is gone (KV_E_ERROR_UNKNOWN), as it does for a process that did not.
TEST_F(GivenUpCalls, AVanishedTokenIsNotABusyOne) {
  Client gaveUp = Spawn({"0", "0", "1", "--steps", "L100,E1000,G,L3000,Y,Z"}, "3000");
  Client other = Spawn({"0", "0", "2", "--steps", "G,Y,Z"}, "3000");
  ASSERT_EQ(NextLine(gaveUp), "opened");
  ASSERT_EQ(NextLine(gaveUp), "E failed F0000003");
  ASSERT_EQ(NextLine(other), "opened");
  daemon_.Signal(SIGKILL);
  for (Client* client : {&gaveUp, &other}) {
    Go(*client);
    EXPECT_EQ(Finish(*client), "Y failed FFFFFFFF\nZ failed FFFFFFFF\n");
  }
}


}  // namespace
