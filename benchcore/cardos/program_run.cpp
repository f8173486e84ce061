// Running a token program to its _exit.
#include "cardos/card_os.h"

CardProgramRun RunToExit(CCardOs& os, RegisterRecord& record, uint64_t maxInstructions) {
  os.ClearExit();
  CardProgramRun run;
  while (!os.HasExited() && run.instructions < maxInstructions) {
    record.PC &= 0xFFFF;
    os.Machine().SimStep(record);
    ++run.instructions;
  }
  run.exited = os.HasExited();
  return run;
}
