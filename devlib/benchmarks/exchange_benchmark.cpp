// Exchange throughput of the device library, beside the bound of a USB full-speed token
// (one 64-byte report per millisecond each way):
//   - a 1030-byte command (18 reports out, 1 in) against kvtokend through LockedExchange
//     (the device lock) and, as the reference of the same run, through HidExchange alone
//     on the same open device: their ratio is the cost of the lock;
//   - the same locked command from 1, 4 and 16 processes at once, each with the token open
//     on its own handle: all processes' exchanges per second;
//   - a 1028-byte echo (18 reports out, 18 in) against kvtokend,
//   - the library's own cost per report: the same 1030-byte command against an in-process
//     device that answers at once, so only framing, cipher and copying are measured.
// The processes are this program started again as workers:
//   devlib_exchange_benchmark --exchange-worker <exchanges per round>
// reads one byte per round on standard input, runs its exchanges and answers one byte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/testing/token_daemon.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"
#include "protocol/report_cipher.h"

extern char** environ;

namespace {

using kv::devlib::CardCommand;

constexpr double kUsbReportSeconds = 0.001;  // one report per frame each way
constexpr int kWorkerExchangesPerRound = 64;

CardCommand Command(uint8_t ins, size_t length) {
  CardCommand c{};
  c.bCommand[1] = ins;
  for (size_t i = 6; i < length; ++i) c.bCommand[i] = static_cast<uint8_t>(i);
  c.wSendLen = static_cast<uint16_t>(length);
  return c;
}

void ReportBeside(benchmark::State& state, size_t commandBytes, size_t reportsOut, size_t reportsIn,
                  int64_t exchanges) {
  const double usbSeconds = static_cast<double>(reportsOut + reportsIn) * kUsbReportSeconds;
  state.SetBytesProcessed(exchanges * static_cast<int64_t>(commandBytes));
  state.counters["reports"] = static_cast<double>(reportsOut + reportsIn);
  state.counters["usb_fs_exchanges_per_s"] = 1.0 / usbSeconds;
  state.counters["usb_fs_bytes_per_s"] = static_cast<double>(commandBytes) / usbSeconds;
  state.counters["exchanges_per_s"] = benchmark::Counter(static_cast<double>(exchanges), benchmark::Counter::kIsRate);
}

// Opens the first token and returns its slot; aborts when there is none.
kv::devlib::DeviceSlot& OpenFirstToken(KVContext& context) {
  uint32_t count = 1;
  if (KVEnum(&context, &count) != KV_S_SUCCESS || KVOpen(&context) != KV_S_SUCCESS) std::abort();
  return kv::devlib::DeviceSlots[context.dwIndex];
}

// One daemon for the whole run, opened once.
struct OpenToken {
  OpenToken() : daemon(1), slot(OpenFirstToken(context)) {}
  ~OpenToken() { KVClose(&context); }
  kv::emulator::testing::TokenDaemon daemon;
  KVContext context{};
  kv::devlib::DeviceSlot& slot;
};

OpenToken& Token() {
  static OpenToken token;
  return token;
}

void BM_Command1030AgainstKvtokend(benchmark::State& state) {
  auto& slot = Token().slot;
  for (auto _ : state) {
    CardCommand c = Command(0xD2, 1030);  // the discard command: answers 90 00
    if (kv::devlib::LockedExchange(slot, c) != KV_S_SUCCESS) state.SkipWithError("exchange failed");
  }
  ReportBeside(state, 1030, 18, 1, state.iterations());
}
BENCHMARK(BM_Command1030AgainstKvtokend)->UseRealTime();

// The reference: the same exchange on the same device without the lock.
void BM_Command1030WithoutTheLock(benchmark::State& state) {
  auto& slot = Token().slot;
  auto device = kv::devlib::DeviceHandles().Get(slot.hDevice);
  for (auto _ : state) {
    CardCommand c = Command(0xD2, 1030);
    if (kv::devlib::HidExchange(*device->hid, c, slot.bChannelKey) != KV_S_SUCCESS)
      state.SkipWithError("exchange failed");
  }
  ReportBeside(state, 1030, 18, 1, state.iterations());
}
BENCHMARK(BM_Command1030WithoutTheLock)->UseRealTime();

// A worker process: its standard input and output as pipes of this process.
struct Worker {
  pid_t pid = -1;
  int go = -1;    // write end of its input
  int done = -1;  // read end of its output
};

Worker StartWorker() {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string self = "/proc/self/exe", flag = "--exchange-worker", count = std::to_string(kWorkerExchangesPerRound);
  char* argv[] = {self.data(), flag.data(), count.data(), nullptr};
  Worker worker;
  if (posix_spawn(&worker.pid, argv[0], &actions, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  worker.go = in[1];
  worker.done = out[0];
  return worker;
}

// `processes` processes send locked 1030-byte commands at once, each on its own handle.
void BM_Command1030FromProcesses(benchmark::State& state) {
  Token();  // the daemon, in the environment the workers inherit
  std::vector<Worker> workers;
  for (int64_t i = 0; i < state.range(0); ++i) workers.push_back(StartWorker());
  for (const Worker& w : workers) {  // each has opened the token
    char ready = 0;
    if (::read(w.done, &ready, 1) != 1 || ready != 'r') state.SkipWithError("a worker did not start");
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const Worker& w : workers)
      if (::write(w.go, "g", 1) != 1) state.SkipWithError("a worker is gone");
    for (const Worker& w : workers) {
      char result = 0;
      if (::read(w.done, &result, 1) != 1 || result != 'd') state.SkipWithError("a worker's exchange failed");
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  for (Worker& w : workers) {
    ::close(w.go);
    ::close(w.done);
    int status = 0;
    ::waitpid(w.pid, &status, 0);
  }
  ReportBeside(state, 1030, 18, 1, state.iterations() * state.range(0) * kWorkerExchangesPerRound);
  state.counters["processes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Command1030FromProcesses)->Arg(1)->Arg(4)->Arg(16)->UseManualTime();

int RunWorker(int exchangesPerRound) {
  KVContext context{};
  auto& slot = OpenFirstToken(context);
  if (::write(STDOUT_FILENO, "r", 1) != 1) return 1;
  char go = 0;
  while (::read(STDIN_FILENO, &go, 1) == 1) {
    char result = 'd';
    for (int i = 0; i < exchangesPerRound; ++i) {
      CardCommand c = Command(0xD2, 1030);
      if (kv::devlib::LockedExchange(slot, c) != KV_S_SUCCESS) result = 'f';
    }
    if (::write(STDOUT_FILENO, &result, 1) != 1) break;
  }
  KVClose(&context);
  return 0;
}

void BM_Echo1028AgainstKvtokend(benchmark::State& state) {
  auto& slot = Token().slot;
  for (auto _ : state) {
    CardCommand c = Command(0xD0, 1028);  // 1022 data bytes back
    if (kv::devlib::LockedExchange(slot, c) != KV_S_SUCCESS || c.wReplyLen != 1022)
      state.SkipWithError("echo failed");
  }
  ReportBeside(state, 1028, 18, 18, state.iterations());
}
BENCHMARK(BM_Echo1028AgainstKvtokend)->UseRealTime();

// A device that answers every command's last report with a ready-made enciphered 90 00.
class InstantDevice final : public kv::platform::HidDevice {
 public:
  explicit InstantDevice(const uint8_t* key) {
    answer_[1] = 0;
    answer_[2] = 2;
    answer_[6] = 2;
    answer_[7] = 0x90;
    kv::protocol::TokenEncipherAnswer(&answer_[1], &answer_[1], key);
  }
  std::optional<kv::platform::HidAttributes> GetAttributes() override { return {}; }
  std::optional<kv::platform::HidCaps> GetCaps() override { return {}; }
  bool FlushQueue() override { return true; }
  kv::platform::HidIo WriteReport(const kv::platform::HidReport& r, std::chrono::milliseconds) override {
    sink_ ^= r[64];
    return kv::platform::HidIo::Ok;
  }
  kv::platform::HidIo ReadReport(kv::platform::HidReport& r, std::chrono::milliseconds) override {
    r = answer_;
    return kv::platform::HidIo::Ok;
  }
  int LockDescriptor() const override { return -1; }

 private:
  kv::platform::HidReport answer_{};
  uint8_t sink_ = 0;
};

void BM_LibraryCostPerReport(benchmark::State& state) {
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  InstantDevice device(key);
  for (auto _ : state) {
    CardCommand c = Command(0xD2, 1030);
    if (kv::devlib::HidExchange(device, c, key) != KV_S_SUCCESS) state.SkipWithError("exchange failed");
  }
  ReportBeside(state, 1030, 18, 1, state.iterations());
  // Per report: the measured time divided by the 19 reports, beside the 1 ms of a frame.
  state.counters["library_s_per_report"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 19, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibraryCostPerReport);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--exchange-worker") == 0) return RunWorker(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
