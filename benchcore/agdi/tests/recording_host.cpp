// The recording host of the driver tests.
#include "recording_host.h"

namespace agdi_test {
namespace {

// The one live host that the driver's context-free callback reaches. The constructor sets it, and
// the destructor clears it only while it still points at that host, so a newer host built before
// an older one is destroyed stays reachable.
RecordingHost* theHost = nullptr;
constexpr uint32_t kMessage = 0x8001;

}  // namespace

RecordingHost::RecordingHost() {
  theHost = this;
  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, &m_window);
  // Send records a line only when it arrives with this message number, so anything the driver
  // sends under another number is dropped.
  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_MESSAGE, reinterpret_cast<void*>(uintptr_t{kMessage}));
  AG_Init(AG_INIT_ITEM | AG_ITEM_CALLBACK, reinterpret_cast<void*>(&Callback));
  AG_Init(AG_INIT_ITEM | AG_ITEM_BREAKPOINTS, &m_list);
  AG_Init(AG_INIT_ITEM | AG_ITEM_PC_CELL, &m_pcCell);
}

RecordingHost::~RecordingHost() {
  AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, nullptr);  // the driver forgets this host
  if (theHost == this) theHost = nullptr;
}

// Joins the lines of one code in the order they were sent. A code that has no lines gives an empty
// text.
std::string RecordingHost::Text(uintptr_t code) const {
  std::string text;
  for (const auto& [lineCode, line] : lines) {
    if (lineCode == code) text += line;
  }
  return text;
}

intptr_t RecordingHost::Send(void* context, uint32_t message, uintptr_t code, intptr_t argument) {
  auto* host = static_cast<RecordingHost*>(context);
  if (message == kMessage && (code == AG_MSG_FLASH_TEXT || code == AG_MSG_OUTPUT_TEXT))
    host->lines.emplace_back(code, reinterpret_cast<const char*>(argument));
  return 0;
}

void* RecordingHost::Callback(uint32_t code, void* argument) {
  if (theHost == nullptr) return nullptr;
  if (code == AG_CB_PROGRESS) {
    const auto* progress = static_cast<const AgProgress*>(argument);
    if (progress->job == AG_PROGRESS_SET) theHost->progress = progress->position;
  }
  // Only chunk requests go past this point; a progress report only updates the progress field.
  if (code != AG_CB_FLASH_CHUNK) return nullptr;
  // A null argument starts the list again. Each later call answers the next chunk, and once the
  // list is used up every call answers the zero-count end chunk. For example, with two chunks:
  // null gives chunk 0, then chunk 1, then the end chunk every time after.
  if (argument == nullptr) theHost->m_next = 0;
  if (theHost->m_next < theHost->chunks.size()) return &theHost->chunks[theHost->m_next++];
  return &theHost->m_end;
}

int32_t RecordingHost::Dispatch(void* context) {
  auto* host = static_cast<RecordingHost*>(context);
  // An empty escape function answers 0, as no key.
  return host->escape && host->escape() ? AG_KEY_ESCAPE : 0;
}

}  // namespace agdi_test
