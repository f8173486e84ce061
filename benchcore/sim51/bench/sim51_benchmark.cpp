// Instructions per second of the simulator on an SDCC-built workload, run from reset to
// its final loop the way the driver's run loop steps (PC cleared to 16 bits before each
// step, the register record passed on every step).
#include <benchmark/benchmark.h>

#include <memory>

#include "program_image.h"
#include "sim51/sim_machine.h"

namespace {

void BM_Sim51Workload(benchmark::State& state) {
  const std::string base = KV_SIM51_WORKLOAD;
  auto loaded = std::make_unique<SimMachine>();
  const std::string error = sim51test::LoadIntelHex(base + ".ihx", *loaded);
  const auto done = sim51test::MapSymbol(base + ".map", "kv_done");
  if (!error.empty() || !done) {
    state.SkipWithError(error.empty() ? "kv_done not in the map" : error.c_str());
    return;
  }
  uint64_t instructions = 0;
  uint64_t perRun = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = std::make_unique<SimMachine>();
    machine->CODE = loaded->CODE;
    RegisterRecord record{};
    state.ResumeTiming();
    perRun = sim51test::RunTo(*machine, record, *done, 1'000'000'000);
    instructions += perRun;
    benchmark::DoNotOptimize(record);
  }
  state.counters["instructions"] = static_cast<double>(perRun);
  state.counters["instructions_per_second"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sim51Workload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
