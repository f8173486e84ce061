// A host for tests that call the driver's exports directly: it hands over the items the
// driver needs, records every line it is sent, answers the flash chunks from a list and
// asks a test's function whether a round of messages was a key-down of Esc. When it goes,
// it withdraws its window, and with it everything it handed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "benchcore/agdi.h"

namespace agdi_test {

class RecordingHost {
 public:
  // One at a time: the driver's callback has no context.
  RecordingHost();
  ~RecordingHost();
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  // The lines sent so far, each with its message code (6 flash, 12 ordinary output).
  std::vector<std::pair<uintptr_t, std::string>> lines;
  // The chunks answered for callback 15, then one with byte count 0.
  std::vector<AgFlashChunk> chunks;
  // Asked at each round of messages; true answers Esc.
  std::function<bool()> escape;
  // The last progress position set (AG_PROGRESS_SET).
  uint32_t progress = 0;

  // The lines of one message code, joined.
  std::string Text(uintptr_t code) const;
  // The host's PC cell (AG_ITEM_PC_CELL), as the driver last wrote it.
  uint32_t PcCell() const { return m_pcCell; }

 private:
  static intptr_t Send(void* context, uint32_t message, uintptr_t code, intptr_t argument);
  static void Post(void*, uint32_t, uintptr_t, intptr_t) {}
  static void* Callback(uint32_t code, void* argument);
  static int32_t Dispatch(void* context);

  AgHostWindow m_window{this, Send, Post, nullptr, Dispatch, nullptr};
  AgBreakpoint* m_list = nullptr;
  uint32_t m_pcCell = 0;
  size_t m_next = 0;
  AgFlashChunk m_end{0, 0, nullptr};
};

}  // namespace agdi_test
