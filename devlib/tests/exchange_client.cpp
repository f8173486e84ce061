// A client process of the exchange stress tests: opens the first token and runs
// exchanges on several threads, each answer checked against what its thread sent.
//   devlib_exchange_client <threads> <exchanges per thread> <tag> [--program ID] [--slow MS]
//                          [--steps STEPS]
// --program ID: every other exchange executes the probe program ID (already in the
// token's root) with random input; its answer must be the input echoed behind its length.
// --slow MS: sends one echo the token holds for MS milliseconds, after printing "sending"
// (the test kills the process then), and nothing else.
// --steps STEPS: runs the comma-separated steps on one thread, and nothing else: "P<ms>"
// pauses, "<letter>[<ms>]" echoes "ANS", the letter and the tag (held <ms> milliseconds by
// the token) and prints "<letter> ok", "<letter> failed <code>" or "<letter> WRONG".
// Exit code 0 when every call succeeded with its own answer, 1 when any call returned
// success with a wrong answer, 3 when calls failed but no answer was wrong.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "device_helpers.h"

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
    const int ms = std::atoi(step.c_str() + 1);
    if (step[0] == 'P') {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      continue;
    }
    const std::vector<uint8_t> data = {'A', 'N', 'S', static_cast<uint8_t>(step[0]), static_cast<uint8_t>(tag)};
    std::vector<uint8_t> answer;
    const uint32_t r = kv::devlib::testing::Echo(context, data, answer, static_cast<uint16_t>(ms));
    if (r != KV_S_SUCCESS) {
      std::printf("%c failed %08X\n", step[0], r);
      failed = true;
    } else if (answer != data) {
      std::printf("%c WRONG\n", step[0]);
      wrong = true;
    } else {
      std::printf("%c ok\n", step[0]);
    }
    std::fflush(stdout);
  }
  return wrong ? 1 : failed ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: devlib_exchange_client <threads> <exchanges> <tag> [--program ID] [--slow MS] [--steps STEPS]\n");
    return 2;
  }
  const int threads = std::atoi(argv[1]);
  const int exchanges = std::atoi(argv[2]);
  const int tag = std::atoi(argv[3]);
  const char* program = nullptr;
  int slowMs = 0;
  const char* steps = nullptr;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
    if (std::strcmp(argv[i], "--slow") == 0) slowMs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--steps") == 0) steps = argv[i + 1];
  }

  KVContext context{};
  uint32_t count = 1;
  if (KVEnum(&context, &count) != KV_S_SUCCESS || count != 1) {
    std::fprintf(stderr, "client %d: KVEnum found %u tokens\n", tag, count);
    return 3;
  }
  if (uint32_t r = KVOpen(&context); r != KV_S_SUCCESS) {
    std::fprintf(stderr, "client %d: KVOpen: %08X\n", tag, r);
    return 3;
  }

  if (steps != nullptr) {
    const int code = RunSteps(context, tag, steps);
    KVClose(&context);
    return code;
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
