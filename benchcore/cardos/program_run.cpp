// Running a token program to its _exit.
#include "cardos/card_os.h"

CardProgramRun RunToExit(CCardOs& os, RegisterRecord& record, uint64_t maxInstructions,
                         const std::atomic<bool>* stop) {
  constexpr uint64_t kStopCheckInterval = 4096;
  // Clearing an earlier exit keeps a stale one from ending this run before its first step.
  os.ClearExit();
  CardProgramRun run;
  while (!os.HasExited() && run.instructions < maxInstructions) {
    // The flag is read only at counts 0, 4096, 8192 and so on, so a stop can take up to 4096 more
    // steps to be seen.
    if (stop != nullptr && run.instructions % kStopCheckInterval == 0 && stop->load(std::memory_order_relaxed)) {
      run.stopped = true;
      break;
    }
    // PC is kept within the 64 KiB code space before each step.
    record.PC &= 0xFFFF;
    os.Machine().SimStep(record);
    ++run.instructions;
  }
  // exited stays false when the run ended on the instruction limit or on a stop.
  run.exited = os.HasExited();
  return run;
}
