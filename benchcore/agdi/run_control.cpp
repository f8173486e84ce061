// Go, step and stop (AG_GoStep): the run loop over the simulator, go-until, the stop flag
// and the stop the simulated program raises with _exit.
#include <chrono>
#include <thread>

#include "frame.h"

namespace benchcore {
namespace {

constexpr uint32_t kFreeRun = 0xFFFFFFFFu;

uint16_t Pc16() { return static_cast<uint16_t>(Driver().theRegisters.PC); }
uint32_t Key(uint16_t pc) { return CODE_ADDRESS_BASE | pc; }

// Runs until the stop flag, an enabled execution breakpoint or the run-until address. The
// test comes before the instruction: a run never executes the instruction it stops on.
void RunLoop() {
  DriverState& d = Driver();
  while (!d.theStopFlag.load(std::memory_order_relaxed)) {
    const uint16_t pc = Pc16();
    if (IsExecBreakpoint(Key(pc))) return;
    if (d.theRunUntilBp != nullptr && pc == static_cast<uint16_t>(d.theRunUntilBp->address)) return;
    StepInstruction();
  }
}

// The run while conditional or access breakpoints are set: one instruction at a time,
// the written marks cleared after each. Conditions are not evaluated and accesses not
// watched, but every new PC is tested against the execution breakpoints and the
// run-until address as in the fast run.
void SlowRun(uint32_t address) {
  DriverState& d = Driver();
  bool first = true;
  while (!d.theStopFlag.load(std::memory_order_relaxed)) {
    const uint16_t pc = Pc16();
    if (!first) {
      if (address != kFreeRun && pc == static_cast<uint16_t>(address)) break;
      if (IsExecBreakpoint(Key(pc)) && BreakpointHit(Key(pc)) == 1) break;
    }
    first = false;  // the run leaves the address it starts on
    StepInstruction();
    ClearAllWrittenMarks();
  }
  d.theLastPc = GetHostPC();
}

void GoUntil(uint32_t address) {
  DriverState& d = Driver();
  d.theRunUntilBp = nullptr;
  if (d.theStopFlag.exchange(false)) return;  // a stop while nothing ran cancels this go

  bool slow = d.theCondBpCount != 0 || d.theAccessBpCount != 0;
  if (slow) {
    OutputText("Application does not run in real time because of conditional breakpoint(s) !\n");
  } else {
    if (IsExecBreakpoint(GetHostPC())) StepInstruction();  // leave the breakpoint the run starts on
    PrepareRun(true, address);
    slow = d.theCondBpCount != 0 || d.theAccessBpCount != 0;
  }
  if (slow) {
    SlowRun(address);
  } else {
    AgBreakpoint untilRecord{};
    untilRecord.flags = AG_BP_EXEC | AG_BP_ENABLED;
    untilRecord.address = address & 0xFFFF;
    untilRecord.passCount = 1;
    untilRecord.initialPassCount = 1;
    while (!d.theStopFlag.load(std::memory_order_relaxed)) {
      if (d.theRunUntilBp == nullptr && address != kFreeRun) d.theRunUntilBp = &untilRecord;
      RunLoop();
      d.theRunUntilBp = nullptr;
      if (d.theShutdown) return;
      d.theLastPc = GetHostPC();
      const bool untilReached = address != kFreeRun && Pc16() == static_cast<uint16_t>(address);
      if (BreakpointHit(d.theLastPc) != 0 || untilReached) break;
      // A pass counted or a command sent: leave the address so that the next arrival
      // counts again.
      if (!d.theStopFlag.load(std::memory_order_relaxed)) StepInstruction();
    }
  }
  PrepareRun(false, address);
}

// The end of every step and go: the stop flag, the written marks and the running flag.
void EndRun() {
  DriverState& d = Driver();
  d.theStopFlag = false;
  ClearAllWrittenMarks();
  d.theRunning = false;
}

}  // namespace

int StepInstruction() {
  DriverState& d = Driver();
  d.theRegisters.PC &= 0xFFFF;
  return d.machine->SimStep(d.theRegisters);
}

void StopSimulation() {
  Driver().theStopFlag = true;
  PostHostMessage(AG_MSG_STOP_DEBUG, 0);
  // Gives the host time to take the message before the run returns to it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t AG_GoStep(uint16_t code, uint32_t count, uint16_t* address) {
  DriverState& d = Driver();
  if (d.theShutdown) return 0;
  uint32_t result = 0;
  const bool goes = code == AG_STEP || code == AG_GO_UNTIL || code == AG_GO;
  if (goes) d.theGoUnderway = true;
  switch (code) {
    case AG_STOP:
      // From another thread while a step or go call is under way, also one whose run has
      // just ended: only raise the flag. That call clears the running flag and the written
      // marks and writes the PC back, which this thread must leave to it.
      d.theStopFlag = true;
      if (d.theGoUnderway) return 1;
      ClearAllWrittenMarks();
      result = 1;
      break;
    case AG_STEP:
      d.theRunning = true;
      for (uint32_t n = 0; n < count && !d.theStopFlag; ++n) {
        if (StepInstruction() != 1) break;
      }
      EndRun();
      break;
    case AG_GO_UNTIL:
    case AG_GO:
      d.theRunning = true;
      GoUntil(code == AG_GO || address == nullptr ? 0xFFFFFFFFu : *address);
      EndRun();
      break;
    default:
      SyncHostPC();
      WriteHostPcCell();
      return 0;
  }
  d.theTraceCount = 0;
  if (d.theShutdown) {
    ShutdownNotice();
  } else {
    SyncHostPC();
    WriteHostPcCell();
  }
  if (goes) d.theGoUnderway = false;
  return result;
}
