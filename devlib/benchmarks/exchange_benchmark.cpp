// Exchange throughput of the device library, beside the bound of a USB full-speed token
// (one 64-byte report per millisecond each way):
//   - a 1030-byte command (18 reports out, 1 in) against kvtokend,
//   - a 1028-byte echo (18 reports out, 18 in) against kvtokend,
//   - the library's own cost per report: the same 1030-byte command against an in-process
//     device that answers at once, so only framing, cipher and copying are measured.
#include <benchmark/benchmark.h>

#include <cstring>

#include "emulator/testing/token_daemon.h"
#include "protocol/report_cipher.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"

namespace {

using kv::devlib::CardCommand;

constexpr double kUsbReportSeconds = 0.001;  // one report per frame each way

CardCommand Command(uint8_t ins, size_t length) {
  CardCommand c{};
  c.bCommand[1] = ins;
  for (size_t i = 6; i < length; ++i) c.bCommand[i] = static_cast<uint8_t>(i);
  c.wSendLen = static_cast<uint16_t>(length);
  return c;
}

void ReportBeside(benchmark::State& state, size_t commandBytes, size_t reportsOut, size_t reportsIn) {
  const double usbSeconds = static_cast<double>(reportsOut + reportsIn) * kUsbReportSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * commandBytes));
  state.counters["reports"] = static_cast<double>(reportsOut + reportsIn);
  state.counters["usb_fs_exchanges_per_s"] = 1.0 / usbSeconds;
  state.counters["usb_fs_bytes_per_s"] = static_cast<double>(commandBytes) / usbSeconds;
  state.counters["exchanges_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One daemon for the whole run, opened once.
struct OpenToken {
  OpenToken() : daemon(1) {
    uint32_t count = 1;
    if (KVEnum(&context, &count) != KV_S_SUCCESS || KVOpen(&context) != KV_S_SUCCESS) std::abort();
  }
  ~OpenToken() { KVClose(&context); }
  kv::emulator::testing::TokenDaemon daemon;
  KVContext context{};
};

OpenToken& Token() {
  static OpenToken token;
  return token;
}

void BM_Command1030AgainstKvtokend(benchmark::State& state) {
  auto& slot = kv::devlib::DeviceSlots[Token().context.dwIndex];
  for (auto _ : state) {
    CardCommand c = Command(0xD2, 1030);  // the discard command: answers 90 00
    if (kv::devlib::LockedExchange(slot, c) != KV_S_SUCCESS) state.SkipWithError("exchange failed");
  }
  ReportBeside(state, 1030, 18, 1);
}
BENCHMARK(BM_Command1030AgainstKvtokend)->UseRealTime();

void BM_Echo1028AgainstKvtokend(benchmark::State& state) {
  auto& slot = kv::devlib::DeviceSlots[Token().context.dwIndex];
  for (auto _ : state) {
    CardCommand c = Command(0xD0, 1028);  // 1022 data bytes back
    if (kv::devlib::LockedExchange(slot, c) != KV_S_SUCCESS || c.wReplyLen != 1022)
      state.SkipWithError("echo failed");
  }
  ReportBeside(state, 1028, 18, 18);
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
  ReportBeside(state, 1030, 18, 1);
  // Per report: the measured time divided by the 19 reports, beside the 1 ms of a frame.
  state.counters["library_s_per_report"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 19, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibraryCostPerReport);

}  // namespace

BENCHMARK_MAIN();
