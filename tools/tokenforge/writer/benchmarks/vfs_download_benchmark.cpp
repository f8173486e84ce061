// Writing the full-capacity image into kvtokend with the image writer, beside the bound of
// a USB full-speed token for the same reports: one 64-byte report per millisecond, each
// way. The token's own traffic counters give the reports of each download.
//
// The emulated token stores every change durably (write, fsync, rename) before it answers,
// so the run is made twice: with the token's state in the usual temporary folder (on disk
// here), and in /dev/shm (memory), where what remains is the writer, the device library
// and the token's command processing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "emulator/testing/token_daemon.h"
#include "full_capacity_image.h"
#include "internal/device_slots.h"
#include "internal/hid_exchange.h"
#include "kv520_32.h"
#include "platform/testing/temp_dir.h"
#include "tokenforge/vfs_download.h"
#include "vfs/card_type.h"

namespace {

using namespace kv::tokenforge;

constexpr double kUsbReportSeconds = 0.001;

struct TrafficCounters {
  uint32_t commands = 0, reports = 0;
};

// The token's counters (diagnostic command D1); the query itself is one command of one report.
TrafficCounters ReadCounters(KVContext& context) {
  kv::devlib::CardCommand c{};
  c.bCommand[1] = 0xD1;
  c.wSendLen = 6;
  if (kv::devlib::LockedExchange(kv::devlib::DeviceSlots[context.dwIndex], c) != KV_S_SUCCESS || c.wReplyLen < 8)
    std::abort();
  const uint8_t* a = c.bCommand + 6;
  return {a[0] | a[1] << 8 | a[2] << 16 | uint32_t{a[3]} << 24, a[4] | a[5] << 8 | a[6] << 16 | uint32_t{a[7]} << 24};
}

void BM_FullCapacityImageIntoKvtokend(benchmark::State& state) {
  const bool inMemory = state.range(0) == 1;
  if (inMemory && !std::filesystem::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  std::optional<kv::platform::testing::ScopedEnv> tempFolder;
  if (inMemory) tempFolder.emplace("TMPDIR", "/dev/shm");
  state.SetLabel(inMemory ? "token state in memory" : "token state in the temporary folder");
  kv::emulator::testing::TokenDaemon daemon(1);
  KVContext context{};
  uint32_t count = 1;
  if (KVEnum(&context, &count) != KV_S_SUCCESS || KVOpen(&context) != KV_S_SUCCESS) std::abort();
  const auto image = testing::FullCapacityImage();
  const std::string path = (daemon.Folder() / "full.kvfs").string();
  if (image->Save(path.c_str()) != KV520::VFS_OK) std::abort();
  std::string devPin = KV520::CardDefaultDevPin(0);  // the root's, until the first download
  std::string imageDevPin(24, '\0');
  image->GetRoot()->GetDevPin(reinterpret_cast<uint8_t*>(imageDevPin.data()));

  double seconds = 0;
  uint64_t reportsOut = 0, reportsIn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (KVChangeDir(&context, "\\") != KV_S_SUCCESS ||
        KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(devPin.data()), 24, KV_DEV_PIN) != KV_S_SUCCESS)
      std::abort();
    const TrafficCounters before = ReadCounters(context);
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    const ThreadHandle handle = StartVfsDownload(&context, path.c_str());
    if (WaitForThread(handle, kWaitForever) != ThreadWait::Ended || GetThreadExitCode(handle) != 0u)
      state.SkipWithError("the download failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    CloseThreadHandle(handle);
    devPin = imageDevPin;
    const TrafficCounters after = ReadCounters(context);
    reportsOut += after.reports - before.reports - 1;  // less the second query
    reportsIn += after.commands - before.commands - 1;  // every answer of the writer is one report
    state.ResumeTiming();
  }
  KVClose(&context);

  const double downloads = static_cast<double>(state.iterations());
  const double reports = static_cast<double>(reportsOut + reportsIn) / downloads;
  const double usbSeconds = reports * kUsbReportSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image->GetFolderStatistics(*image->GetRoot()).GetDataSize()));
  state.counters["reports_out"] = static_cast<double>(reportsOut) / downloads;
  state.counters["reports_in"] = static_cast<double>(reportsIn) / downloads;
  state.counters["download_s"] = seconds / downloads;
  state.counters["usb_fs_bound_s"] = usbSeconds;
  state.counters["x_usb_fs_bound"] = usbSeconds / (seconds / downloads);
}
BENCHMARK(BM_FullCapacityImageIntoKvtokend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
