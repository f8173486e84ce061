// Everything the driver tells the host: output lines, messages, callbacks, the progress
// bar, serial output, failures and the shutdown notice.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "frame.h"

namespace benchcore {

// Answers 0 when there is no window or no Send, so a caller cannot tell this apart from a host
// that answered 0.
intptr_t SendHostMessage(uintptr_t code, intptr_t argument) {
  const DriverState& d = Driver();
  if (d.theHostWindow == nullptr || d.theHostWindow->Send == nullptr) return 0;
  // Send runs the message before it returns, so arguments that point at the caller's stack or
  // strings stay valid throughout.
  return d.theHostWindow->Send(d.theHostWindow->context, d.theHostMessage, code, argument);
}

void PostHostMessage(uintptr_t code, intptr_t argument) {
  const DriverState& d = Driver();
  // Without a window or a Post function, the message is dropped.
  if (d.theHostWindow == nullptr || d.theHostWindow->Post == nullptr) return;
  d.theHostWindow->Post(d.theHostWindow->context, d.theHostMessage, code, argument);
}

void* CallHost(uint32_t code, void* argument) {
  const DriverState& d = Driver();
  return d.theHostCallback != nullptr ? d.theHostCallback(code, argument) : nullptr;
}

void TellHostFailed(const char* operation) {
  const DriverState& d = Driver();
  if (d.theHostWindow == nullptr || d.theHostWindow->Failed == nullptr) return;
  d.theHostWindow->Failed(d.theHostWindow->context, operation);
}

void OutputLine(const std::string& line) {
  // Lines go out as flash text while a flash download runs, and as ordinary output text otherwise.
  const uintptr_t code = Driver().theFlashMode ? AG_MSG_FLASH_TEXT : AG_MSG_OUTPUT_TEXT;
  SendHostMessage(code, reinterpret_cast<intptr_t>(line.c_str()));
}

void OutputText(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);  // longer output is cut to 2047
  va_end(args);
  OutputLine(buffer);
}

void OutputError(const char* text) { OutputText("*** Error: %s\n", text); }

void ProgressBegin(const char* label) {
  AgProgress& p = Driver().theProgress;
  // BEGIN resets the position to 0 and the range to 0-100. The record lives in the driver state,
  // so begin, set and end all hand the host the same address. The label pointer is kept until the
  // progress ends.
  p = AgProgress{AG_PROGRESS_BEGIN, 0, 0, 100, label};
  CallHost(AG_CB_PROGRESS, &p);
}

void ProgressSet(uint32_t percent) {
  AgProgress& p = Driver().theProgress;
  p.job = AG_PROGRESS_SET;
  // Out-of-range percentages are capped: 150 shows as 100.
  p.position = std::min<uint32_t>(percent, 100);
  CallHost(AG_CB_PROGRESS, &p);
}

void ProgressEnd() {
  AgProgress& p = Driver().theProgress;
  p.job = AG_PROGRESS_END;
  CallHost(AG_CB_PROGRESS, &p);
}

void ShutdownNotice() {
  // This acts only after uninitialise has set theShutdown. AG_Init calls it after every code, so
  // each later AG_Init frees the maps again and posts another stop request.
  if (!Driver().theShutdown) return;
  FreeMemoryMaps();
  PostHostMessage(AG_MSG_STOP_DEBUG, 0);
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t AG_Serial(uint16_t code, uint32_t a, uint32_t b, uint32_t c) {
  if (Driver().theShutdown) return 0;
  // Only code 1 reaches the host. Its a and b go into words 0 and 1 and its c into word 4; the
  // stack record is safe because Send is synchronous.
  if (code == 1) {
    AgSerialRecord record{{a, b, 0, 0, c}};
    SendHostMessage(AG_MSG_SERIAL, reinterpret_cast<intptr_t>(&record));
  }
  return 0;
}
