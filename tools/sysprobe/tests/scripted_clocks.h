// Counters for the speed measurement that tests script.
#pragma once

#include "sysprobe/cpu_info.h"

namespace kv::sysprobe::testing {

// A performance counter that moves 1 ms (1000 counts at 1 MHz) on every read, and a
// time-stamp counter that runs 3000 ticks per count of it.
class ScriptedClocks final : public CpuClocks {
 public:
  bool tscReadable = true;
  bool hasFrequency = true;
  std::optional<uint64_t> ReadTsc() override {
    if (!tscReadable) return std::nullopt;
    return static_cast<uint64_t>(now_) * 3000;
  }
  std::optional<int64_t> PerformanceFrequency() override {
    if (!hasFrequency) return std::nullopt;
    return 1'000'000;
  }
  int64_t PerformanceCounter() override {
    const int64_t value = now_;
    now_ += 1000;
    return value;
  }

 private:
  int64_t now_ = 123'000;
};

}  // namespace kv::sysprobe::testing
