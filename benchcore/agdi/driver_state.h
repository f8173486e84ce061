// The driver's module state: one instance per loaded driver (Driver()), and the simulated
// 8051, the virtual card and the card OS it runs programs with. Everything but the stop
// and running flags is used on the host's thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "benchcore/agdi.h"
#include "cardos/card_os.h"
#include "driver_card_os_host.h"
#include "driver_ui.h"
#include "file_burner.h"
#include "memory_maps.h"
#include "sim51/sim_machine.h"

namespace benchcore {

struct TargetOptions {
  int32_t S = 1;       // port; kept and written back only
  int32_t B = 115200;  // baud rate; kept and written back only
  int32_t O = 0x700;   // AG_OPT_ bits
};

// The library's application object: its construction makes the first-run settings (the
// settings file and the default image) when no virtual card is configured yet.
struct CDebuggerApp {
  CDebuggerApp();
};

struct DriverState {
  DriverState();
  ~DriverState();

  RegisterRecord theRegisters{};      // the simulator executes on this record
  RegisterRecord theViewRegisters{};  // the register view's copy
  uint32_t theLastPc = 0;             // code-address form, at the last stop or as set by the host
  AgHostWindow* theHostWindow = nullptr;
  uint32_t theHostMessage = 0;
  AgHostCallback theHostCallback = nullptr;
  AgBreakpoint** theBreakpointList = nullptr;
  uint32_t* theHostPcCell = nullptr;
  uintptr_t* theModelessHandleCell = nullptr;
  uint32_t theFeatures = 0;  // bits 0-6, never set
  // A stop may come from another thread while a run goes on: the flags are atomic. While a
  // step or go call is under way, up to its return (theGoUnderway), the stopping side only
  // raises theStopFlag; the run's own end clears theRunning.
  std::atomic<bool> theRunning{false};
  std::atomic<bool> theStopFlag{false};
  std::atomic<bool> theGoUnderway{false};
  bool theShutdown = false;
  bool theFlashMode = false;
  bool theRegistersFromHost = false;
  std::array<uint32_t, 256> theTrace{};
  uint32_t theTraceCount = 0;
  TargetOptions theTargetOptions;
  AgOptionRecord* theHostOptionBuffer = nullptr;
  AgProgress theProgress{};

  // Run control.
  AgBreakpoint* theRunUntilBp = nullptr;
  uint32_t theCondBpCount = 0;
  uint32_t theAccessBpCount = 0;

  CAttributeMaps theAttributeMaps;

  std::unique_ptr<SimMachine> machine;
  // The library's static objects, made in this order when it is loaded (see
  // library_load.cpp) and destroyed in the reverse order.
  KV520::CDebuggerVfs theVirtualCard{0};
  CFileBurner theFileBurner{theVirtualCard};
  CDebuggerApp theDebuggerApp;
  CDriverCardOsHost cardOsHost;
  std::unique_ptr<CCardOs> cardOs;

  // Dialogs: the host's answers (made for the AgDialogAnswers they wrap) or the driver's own.
  std::unique_ptr<CDriverUi> hostDialogs;
  const AgDialogAnswers* hostDialogsFor = nullptr;
  std::unique_ptr<CDriverUi> ownDialogs;
};

// The driver's one state, made when the library is loaded.
DriverState& Driver();

}  // namespace benchcore
