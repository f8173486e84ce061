// A client process of the exchange stress tests: opens the first token and runs
// exchanges on several threads, each answer checked against what its thread sent.
//   devlib_exchange_client <threads> <exchanges per thread> <tag> [--program ID] [--slow MS]
//                          [--steps STEPS] [--serial HEX] [--stress MS]
// --program ID: every other exchange executes the probe program ID (already in the
// token's root) with random input; its answer must be the input echoed behind its length.
// --slow MS: sends one echo the token holds for MS milliseconds, after printing "sending"
// (the test kills the process then), and nothing else.
// --steps STEPS: prints "opened" or "open failed <code>" after KVOpen, then runs the
// comma-separated steps on one thread (also after a failed open: the slot stays open):
//   P<ms>   pauses;
//   L<ms>   sets the report time limit of the calls after it;
//   G       waits for a line on standard input;
//   F<id>   asks for the information of file <id> (four hexadecimal digits), which the
//           test made as a data file of 0x100 plus the ID's low byte bytes (FileInfoSize);
//   N       asks for the serial number, which must be the one of --serial HEX, else the
//           one the last successful open read;
//   O       closes the context and opens it again; with --serial HEX the open must read
//           that serial number;
//   K       prints "key" and the slot's channel key in hexadecimal (no call);
//   M<s>:<b>[/<n>] a 150-byte echo (or <n> bytes) whose answer the token damages: only its
//           first <s> reports are sent (0: all) and report <b> - 1 goes out at offset
//           0x0400 (0: none);
//   any other letter, with an optional <ms> and /<n>: echoes "ANS", the letter and the tag
//   (and filler up to <n> bytes), held <ms> milliseconds by the token.
// Each call prints "<letter> ok", "<letter> failed <code>" or "<letter> WRONG".
// --stress MS: prints "opened" or "open failed <code>", then calls for MS milliseconds on
// one thread (also after a failed open): echoes of 1 to 1022 random bytes that name the
// process and the call, one in 20 held 1 to 300 ms by the token, each under a report
// limit of 2 to 2000 ms (log-uniform). Prints "tally <calls> <failed> <wrong>" every 20
// calls and at the end, then "done"; then waits for a line on standard input and makes
// one more call at a 3000 ms limit: "after ok", "after failed <code>" or "after WRONG".
// Exit code 0 when every call succeeded with its own answer, 1 when any call returned
// success with a wrong answer, 3 when calls failed but no answer was wrong.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "device_helpers.h"
#include "platform/hex_digits.h"
#include "platform/hid.h"

namespace {

const char kUserPin[] = "40961375";

// Runs the probe program's echo: 'E' and `input`; the answer is wInLen (big-endian) and
// the whole input block.
uint32_t ExecuteEcho(KVContext& context, const char* programId, const std::vector<uint8_t>& input,
                     std::vector<uint8_t>& answer) {
  uint8_t output[1024];
  uint32_t length = 0;
  const uint32_t r = KVExecute(&context, programId, input.data(), static_cast<uint32_t>(input.size()), output,
                               sizeof output, &length);
  if (r == KV_S_SUCCESS) answer.assign(output, output + length);
  return r;
}

// The outcome of one step's call, printed as the step's line.
enum class Outcome { Ok, Failed, Wrong };

Outcome Judge(uint32_t result, bool right) {
  return result != KV_S_SUCCESS ? Outcome::Failed : right ? Outcome::Ok : Outcome::Wrong;
}

// The token's serial number as --serial gives it (16 hexadecimal digits), or as an open read it.
uint8_t gSerial[8];
bool gSerialGiven = false;

void ReadSerial(const char* hex) {
  for (int i = 0; i < 8; ++i) gSerial[i] = kv::platform::HexByte(hex[2 * i], hex[2 * i + 1]).value_or(0);
  gSerialGiven = true;
}

// The data length a step gives after '/', else `otherwise`.
size_t StepLength(const std::string& step, size_t otherwise) {
  const size_t slash = step.find('/');
  return slash == std::string::npos ? otherwise : std::strtoul(step.c_str() + slash + 1, nullptr, 10);
}

// One call of --steps: what the step's letter asks for, checked against what it must answer.
uint32_t RunCall(KVContext& context, int tag, const std::string& step, bool& right) {
  const int ms = std::atoi(step.c_str() + 1);
  switch (step[0]) {
    case 'F': {
      const uint16_t id = static_cast<uint16_t>(std::strtoul(step.c_str() + 1, nullptr, 16));
      uint8_t info[5] = {};
      uint32_t length = sizeof info;
      const uint32_t r = KVControl(&context, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>(step.c_str() + 1), 4,
                                   info, sizeof info, &length);
      const uint16_t size = kv::devlib::testing::FileInfoSize(id);
      const uint8_t expected[5] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(size),
                                   static_cast<uint8_t>(size >> 8), FILE_TYPE_DATA};
      right = length == sizeof info && std::memcmp(info, expected, sizeof info) == 0;
      return r;
    }
    case 'N': {
      uint8_t serial[8] = {};
      uint32_t length = sizeof serial;
      const uint32_t r = KVControl(&context, KV_GET_SERIAL_NUMBER, nullptr, 0, serial, sizeof serial, &length);
      right = length == sizeof serial && std::memcmp(serial, gSerial, sizeof serial) == 0;
      return r;
    }
    case 'M': {
      const char* bad = std::strchr(step.c_str(), ':');
      std::vector<uint8_t> data(StepLength(step, 150));
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(tag + i);
      kv::devlib::CardCommand command = kv::devlib::testing::MakeCommand(0xD3, data, static_cast<uint8_t>(ms),
                                                             static_cast<uint8_t>(bad ? std::atoi(bad + 1) : 0));
      const uint32_t r = kv::devlib::testing::Send(context, command);
      right = command.wReplyLen == data.size() && std::memcmp(command.bCommand + 6, data.data(), data.size()) == 0;
      return r;
    }
    case 'O': {
      KVClose(&context);
      const uint32_t r = KVOpen(&context);
      right = !gSerialGiven || std::memcmp(context.bID, gSerial, sizeof gSerial) == 0;
      if (r == KV_S_SUCCESS && !gSerialGiven) std::memcpy(gSerial, context.bID, sizeof gSerial);
      return r;
    }
    default: {
      std::vector<uint8_t> data = {'A', 'N', 'S', static_cast<uint8_t>(step[0]), static_cast<uint8_t>(tag)};
      for (size_t i = data.size(); i < StepLength(step, data.size()); ++i) data.push_back(static_cast<uint8_t>(tag * 7 + i));
      std::vector<uint8_t> answer;
      const uint32_t r = kv::devlib::testing::Echo(context, data, answer, static_cast<uint16_t>(ms));
      right = answer == data;
      return r;
    }
  }
}

// Runs the steps of --steps; the exit code as for the threads.
int RunSteps(KVContext& context, int tag, const std::string& steps) {
  bool wrong = false, failed = false;
  size_t at = 0;
  while (at < steps.size()) {
    size_t end = steps.find(',', at);
    if (end == std::string::npos) end = steps.size();
    const std::string step = steps.substr(at, end - at);
    at = end + 1;
    if (step.empty()) continue;
    if (step[0] == 'P') {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(step.c_str() + 1)));
      continue;
    }
    if (step[0] == 'L') {
      ::setenv(kv::platform::kReportTimeoutVariable, step.c_str() + 1, 1);
      continue;
    }
    if (step[0] == 'K') {
      const uint8_t* key = kv::devlib::DeviceSlots[context.dwIndex & 0xFF].bChannelKey;
      std::printf("key %s\n", kv::platform::HexText(key, 8).c_str());
      std::fflush(stdout);
      continue;
    }
    if (step[0] == 'G') {
      for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
      }
      continue;
    }
    bool right = false;
    const uint32_t r = RunCall(context, tag, step, right);
    switch (Judge(r, right)) {
      case Outcome::Failed:
        std::printf("%c failed %08X\n", step[0], r);
        failed = true;
        break;
      case Outcome::Wrong:
        std::printf("%c WRONG\n", step[0]);
        wrong = true;
        break;
      case Outcome::Ok:
        std::printf("%c ok\n", step[0]);
        break;
    }
    std::fflush(stdout);
  }
  return wrong ? 1 : failed ? 3 : 0;
}

// One echo of --stress, of random bytes that name the process and the call: its result,
// and in `right` whether the answer was the echo's own.
uint32_t StressCall(KVContext& context, int tag, uint32_t call, std::mt19937& rng, uint16_t holdMs, bool& right) {
  std::vector<uint8_t> data(1 + rng() % 1022);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const uint8_t name[6] = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(call),
                           static_cast<uint8_t>(call >> 8), static_cast<uint8_t>(call >> 16),
                           static_cast<uint8_t>(call >> 24)};
  std::memcpy(data.data(), name, std::min(data.size(), sizeof name));
  std::vector<uint8_t> answer;
  const uint32_t r = kv::devlib::testing::Echo(context, data, answer, holdMs);
  right = answer == data;
  return r;
}

int RunStress(KVContext& context, int tag, int ms) {
  std::mt19937 rng(std::random_device{}());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  uint32_t calls = 0, failed = 0, wrong = 0;
  auto tally = [&] {
    std::printf("tally %u %u %u\n", calls, failed, wrong);
    std::fflush(stdout);
  };
  while (std::chrono::steady_clock::now() < end) {
    const int limit = static_cast<int>(std::exp(std::uniform_real_distribution<double>(std::log(2.0), std::log(2000.0))(rng)));
    ::setenv(kv::platform::kReportTimeoutVariable, std::to_string(limit).c_str(), 1);
    const uint16_t hold = rng() % 20 == 0 ? static_cast<uint16_t>(1 + rng() % 300) : 0;
    bool right = false;
    const uint32_t r = StressCall(context, tag, calls, rng, hold, right);
    ++calls;
    if (r != KV_S_SUCCESS) ++failed;
    else if (!right) ++wrong;
    if (calls % 20 == 0) tally();
  }
  tally();
  std::printf("done\n");
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
  ::setenv(kv::platform::kReportTimeoutVariable, "3000", 1);
  bool right = false;
  const uint32_t r = StressCall(context, tag, calls, rng, 0, right);
  if (r != KV_S_SUCCESS)
    std::printf("after failed %08X\n", r);
  else
    std::printf("after %s\n", right ? "ok" : "WRONG");
  std::fflush(stdout);
  return wrong != 0 || (r == KV_S_SUCCESS && !right) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: devlib_exchange_client <threads> <exchanges> <tag> [--program ID] [--slow MS] "
                         "[--steps STEPS] [--serial HEX]\n");
    return 2;
  }
  const int threads = std::atoi(argv[1]);
  const int exchanges = std::atoi(argv[2]);
  const int tag = std::atoi(argv[3]);
  const char* program = nullptr;
  int slowMs = 0;
  const char* steps = nullptr;
  const char* serial = nullptr;
  int stressMs = 0;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--stress") == 0) stressMs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    if (std::strcmp(argv[i], "--slow") == 0) slowMs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--steps") == 0) steps = argv[i + 1];
    if (std::strcmp(argv[i], "--serial") == 0 && std::strlen(argv[i + 1]) == 16) serial = argv[i + 1];
  }

  KVContext context{};
  uint32_t count = 1;
  if (KVEnum(&context, &count) != KV_S_SUCCESS || count != 1) {
    std::fprintf(stderr, "client %d: KVEnum found %u tokens\n", tag, count);
    return 3;
  }
  const uint32_t opened = KVOpen(&context);
  if (opened == KV_S_SUCCESS) std::memcpy(gSerial, context.bID, sizeof gSerial);
  if (serial != nullptr) ReadSerial(serial);
  if (steps != nullptr || stressMs > 0) {
    if (opened == KV_S_SUCCESS)
      std::printf("opened\n");
    else
      std::printf("open failed %08X\n", opened);
    std::fflush(stdout);
    const int code = stressMs > 0 ? RunStress(context, tag, stressMs) : RunSteps(context, tag, steps);
    KVClose(&context);
    return opened != KV_S_SUCCESS && code == 0 ? 3 : code;
  }
  if (opened != KV_S_SUCCESS) {
    std::fprintf(stderr, "client %d: KVOpen: %08X\n", tag, opened);
    return 3;
  }
  if (slowMs > 0) {
    std::printf("sending\n");
    std::fflush(stdout);
    std::vector<uint8_t> answer;
    const std::vector<uint8_t> data(40, static_cast<uint8_t>(tag));
    const uint32_t r = kv::devlib::testing::Echo(context, data, answer, static_cast<uint16_t>(slowMs));
    KVClose(&context);
    return r != KV_S_SUCCESS ? 3 : answer == data ? 0 : 1;
  }
  if (program != nullptr &&
      KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(kUserPin), 8, KV_USER_PIN) != KV_S_SUCCESS) {
    std::fprintf(stderr, "client %d: the user PIN was refused\n", tag);
    return 3;
  }

  std::vector<int> wrong(threads, 0), failed(threads, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(tag * 1000 + t));
      for (int i = 0; i < exchanges; ++i) {
        const bool execute = program != nullptr && i % 2 == 1;
        // A payload that names its sender; echoes are long enough to need several reports.
        std::vector<uint8_t> data(execute ? 5 + rng() % 200 : 8 + rng() % 1000);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        data[0] = static_cast<uint8_t>(tag);
        data[1] = static_cast<uint8_t>(t);
        data[2] = static_cast<uint8_t>(i);
        data[3] = static_cast<uint8_t>(i >> 8);
        std::vector<uint8_t> answer, expected = data;
        uint32_t r;
        if (execute) {
          data[0] = 'E';
          expected = {static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
          expected.insert(expected.end(), data.begin(), data.end());
          r = ExecuteEcho(context, program, data, answer);
        } else {
          r = kv::devlib::testing::Echo(context, data, answer);
        }
        if (r != KV_S_SUCCESS) {
          std::fprintf(stderr, "client %d thread %d exchange %d: failed with %08X\n", tag, t, i, r);
          ++failed[t];
        } else if (answer != expected) {
          std::fprintf(stderr, "client %d thread %d exchange %d: success with a WRONG answer\n", tag, t, i);
          ++wrong[t];
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  KVClose(&context);
  for (int w : wrong)
    if (w) return 1;
  for (int f : failed)
    if (f) return 3;
  return 0;
}
