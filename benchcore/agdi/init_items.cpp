// AG_Init: initialise, feature queries, the items the host hands over, reset and
// uninitialise, and the shutdown notice every later call ends with.
#include "frame.h"

namespace benchcore {
namespace {

uint32_t Initialise() {
  DriverState& d = Driver();
  d.theFeatures &= ~0x7Fu;
  d.theShutdown = false;
  d.theFlashMode = false;
  InitMemoryMap();
  const int result = CheckVirtualCard();
  if (result == 0) {
    InitRegisterView();
    CallHost(AG_CB_COMMAND, const_cast<char*>("U $\n"));
  }
  d.theTraceCount = 0;
  return static_cast<uint32_t>(result);
}

// The host's window has gone (item 10 handed as null): the driver forgets it and every
// record, cell and function the host handed over with it, so that nothing is sent to,
// called in or written into a host that is no more until a host hands them again.
void ForgetHost() {
  DriverState& d = Driver();
  d.theHostWindow = nullptr;
  d.theHostCallback = nullptr;
  d.theBreakpointList = nullptr;
  d.theHostPcCell = nullptr;
  d.theModelessHandleCell = nullptr;
  d.theHostOptionBuffer = nullptr;
  d.hostDialogs.reset();
  d.hostDialogsFor = nullptr;
}

uint32_t StoreItem(uint8_t item, void* value) {
  DriverState& d = Driver();
  switch (item) {
    case AG_ITEM_MENU:
      if (value != nullptr) *static_cast<AgMenuEntry**>(value) = theExtensionMenu();
      return 0;
    case AG_ITEM_UPDATE_DIALOGS:
      if (value != nullptr) *static_cast<void (**)()>(value) = UpdateExtensionDialogs;
      return 0;
    case AG_ITEM_MODELESS_CELL:
      d.theModelessHandleCell = static_cast<uintptr_t*>(value);
      return 0;
    case AG_ITEM_HOST_WINDOW:
      d.theHostWindow = static_cast<AgHostWindow*>(value);
      if (value == nullptr) ForgetHost();
      return 0;
    case AG_ITEM_BREAKPOINTS:
      d.theBreakpointList = static_cast<AgBreakpoint**>(value);
      return 0;
    case AG_ITEM_PC_CELL:
      d.theHostPcCell = static_cast<uint32_t*>(value);
      return 0;
    case AG_ITEM_HOST_MESSAGE:
      d.theHostMessage = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
      return 0;
    case AG_ITEM_CALLBACK:
      d.theHostCallback = reinterpret_cast<AgHostCallback>(value);
      return 0;
    case AG_ITEM_FLASH_PREPARE: {
      const int result = FlashInit();
      return static_cast<uint32_t>(result == 0 ? FlashEraseIfEnabled() : result);
    }
    case AG_ITEM_FLASH_PROGRAM:
      FlashProgram();
      return 0;
    default:
      return 0;  // the instance handle and the others are not used
  }
}

void Uninitialise() {
  DriverState& d = Driver();
  FlashDone();
  d.theShutdown = true;
  KillExtensionDialogs();
  FreeMemoryMaps();
  if (d.theHostOptionBuffer != nullptr) FormatTargetOptions(d.theHostOptionBuffer->options);
}

uint32_t Reset() {
  DriverState& d = Driver();
  if (d.theShutdown || d.theHostWindow == nullptr) return 0;
  // The reset goes on as the host expects, on a card without a tree; a host that listens
  // learns that the card was not loaded.
  if (ReloadVirtualCard() != 0) TellHostFailed("loading the virtual card at reset");
  CallHost(AG_CB_COMMAND, const_cast<char*>("U $\n"));
  d.theTraceCount = 0;
  const KV520::VfsResult status = d.cardOs->PrepareInputData();
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("get input data ", status);
    return 1;
  }
  return 0;
}

uint32_t Execute(uint8_t item) {
  switch (item) {
    case AG_EXEC_UNINITIALISE:
      Uninitialise();
      return 0;
    case AG_EXEC_RESET:
      return Reset();
    default:
      return 0;
  }
}

}  // namespace
}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t AG_Init(uint16_t code, void* value) {
  const uint8_t item = static_cast<uint8_t>(code);
  uint32_t result = 0;
  switch (code & 0xFF00) {
    case AG_INIT_INITIALISE:
      result = Initialise();
      break;
    case AG_INIT_FEATURE:
      result = item >= 1 && item <= 7 ? (Driver().theFeatures >> (item - 1)) & 1u : 0;
      break;
    case AG_INIT_ITEM:
      result = StoreItem(item, value);
      break;
    case AG_INIT_EXECUTE:
      result = Execute(item);
      break;
    default:
      break;
  }
  ShutdownNotice();
  return result;
}
