// The driver's one state and the card-OS host of programs under the debugger.
#include "driver_state.h"

#include "benchcore/driver_settings.h"
#include "frame.h"

namespace benchcore {

CDebuggerApp::CDebuggerApp() { InitDefaultSettings(); }

DriverState::DriverState() : machine(std::make_unique<SimMachine>()) {
  cardOs = std::make_unique<CCardOs>(*machine, theVirtualCard, cardOsHost);
}

DriverState::~DriverState() = default;

DriverState& Driver() {
  static DriverState state;
  return state;
}

void CDriverCardOsHost::OutputText(const std::string& line) { OutputLine(line); }

CardInput CDriverCardOsHost::AskInput(uint32_t length) { return DriverUi().InputDataDialog(length); }

void CDriverCardOsHost::ShowResponse(std::span<const uint8_t> response) { DriverUi().OutputDataDialog(response); }

KV520::VfsResult CDriverCardOsHost::SaveCard(KV520::CDebuggerVfs& card) {
  const KV520::VfsResult saved = SaveVirtualCard(card);
  // The run itself ends as after every _exit; only a host that listens learns that the
  // card the program changed is not on disk.
  if (saved != KV520::VFS_OK) TellHostFailed("saving the virtual card at _exit");
  return saved;
}

void CDriverCardOsHost::StopRun() { StopSimulation(); }

}  // namespace benchcore
