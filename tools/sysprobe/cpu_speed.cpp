// MeasureCpuMhz: time-stamp ticks over a 50 ms busy-wait on the monotonic clock, less
// the ticks the wait's own set-up costs.
#include <ctime>
#include <sys/prctl.h>

#include "sysprobe/cpu_info.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace kv::sysprobe {

// Without a readable counter the result is empty. Both counts in MeasureCpuMhz are then -1, and
// the reported speed is 0 MHz.
std::optional<uint64_t> LiveCpuClocks::ReadTsc() {
#if defined(__i386__) || defined(__x86_64__)
  // A process set to fault on RDTSC (PR_TSC_SIGSEGV) cannot read the counter.
  int mode = 0;
  if (::prctl(PR_GET_TSC, &mode, 0, 0, 0) == 0 && mode == PR_TSC_SIGSEGV) return std::nullopt;
  return __rdtsc();
#else
  return std::nullopt;
#endif
}

// One billion per second, matching the nanosecond counts from PerformanceCounter.
std::optional<int64_t> LiveCpuClocks::PerformanceFrequency() { return 1'000'000'000; }

// The raw monotonic clock is not slewed by time adjustments, so the busy-wait length is not
// stretched or shrunk.
int64_t LiveCpuClocks::PerformanceCounter() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void WaitMilliseconds(CpuClocks& clocks, int milliseconds) {
  const auto frequency = clocks.PerformanceFrequency();
  if (!frequency) return;
  // For 50 ms at 1,000,000,000 per second, the target is 50,000,000 counter units.
  const int64_t target = *frequency / 1000 * milliseconds;
  const int64_t start = clocks.PerformanceCounter();
  while (clocks.PerformanceCounter() - start < target) {
  }
}

// Makes the same frequency and counter calls as WaitMilliseconds without the loop. Its TSC count
// is therefore the cost that is not waiting.
void WaitOverhead(CpuClocks& clocks, int milliseconds) {
  const auto frequency = clocks.PerformanceFrequency();
  if (!frequency) return;
  [[maybe_unused]] const int64_t target = *frequency / 1000 * milliseconds;
  [[maybe_unused]] const int64_t start = clocks.PerformanceCounter();
  [[maybe_unused]] const int64_t again = clocks.PerformanceCounter();
}

// The wait runs between two TSC reads, and either read failing gives -1.
int64_t CountTscTicks(CpuClocks& clocks, void (*wait)(CpuClocks&, int)) {
  const auto before = clocks.ReadTsc();
  if (!before) return -1;
  wait(clocks, 50);
  const auto after = clocks.ReadTsc();
  if (!after) return -1;
  return static_cast<int64_t>(*after - *before);
}

// For example, 150,000,000 ticks waited and 50,000 overhead give (149,950,000) / 50 / 1000 = 2999
// MHz.
int32_t MeasureCpuMhz(CpuClocks& clocks) {
  const int64_t waited = CountTscTicks(clocks, WaitMilliseconds);
  const int64_t overhead = CountTscTicks(clocks, WaitOverhead);
  return static_cast<int32_t>((waited - overhead) / 50 / 1000);
}

}  // namespace kv::sysprobe
