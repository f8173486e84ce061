// A client process of the exchange stress test: opens the first token and runs echo
// exchanges on several threads, each answer checked against what its thread sent.
//   devlib_exchange_client <threads> <exchanges per thread> <tag>
// Exit code 0 when every answer was right, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "device_helpers.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: devlib_exchange_client <threads> <exchanges> <tag>\n");
    return 2;
  }
  const int threads = std::atoi(argv[1]);
  const int exchanges = std::atoi(argv[2]);
  const int tag = std::atoi(argv[3]);

  KVContext context{};
  uint32_t count = 1;
  if (KVEnum(&context, &count) != KV_S_SUCCESS || count != 1) {
    std::fprintf(stderr, "client %d: KVEnum found %u tokens\n", tag, count);
    return 1;
  }
  if (uint32_t r = KVOpen(&context); r != KV_S_SUCCESS) {
    std::fprintf(stderr, "client %d: KVOpen: %08X\n", tag, r);
    return 1;
  }

  std::vector<int> failures(threads, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(tag * 1000 + t));
      for (int i = 0; i < exchanges; ++i) {
        // A payload that names its sender, long enough to need several reports.
        std::vector<uint8_t> data(8 + rng() % 1000);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        data[0] = static_cast<uint8_t>(tag);
        data[1] = static_cast<uint8_t>(t);
        data[2] = static_cast<uint8_t>(i);
        data[3] = static_cast<uint8_t>(i >> 8);
        std::vector<uint8_t> answer;
        const uint32_t r = kv::devlib::testing::Echo(context, data, answer);
        if (r != KV_S_SUCCESS || answer != data) {
          std::fprintf(stderr, "client %d thread %d exchange %d: result %08X, %s answer\n", tag, t, i, r,
                       answer == data ? "right" : "wrong");
          ++failures[t];
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  KVClose(&context);
  for (int f : failures)
    if (f) return 1;
  return 0;
}
