// The host that plays the IDE for the debug driver: it hands over the items in the IDE's
// order, keeps the breakpoint list and the PC cell, runs the driver's messages on its own
// thread, answers the callback (output, progress, register view, commands, flash chunks)
// and the driver's dialogs from queued answers, and reports every event as a line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "benchcore/agdi.h"
#include "benchhost/driver_library.h"
#include "hexflat/intel_hex_file.h"

namespace benchhost {

// Receives every line the host reports.
using LineSink = std::function<void(const std::string&)>;

// The registered message number the host hands over (item 17).
inline constexpr uint32_t kHostMessage = 0x8001;

struct HostBreakpoint {
  AgBreakpoint record{};
  std::string command;  // record.command points here when it is set
};

// A queued answer to the input/output data dialog in input mode.
struct DataAnswer {
  bool ok = false;
  std::vector<uint8_t> bytes;     // the bytes entered
  std::optional<uint32_t> length; // the length chosen; the bytes' count when not given
};

class CIdeHost {
 public:
  // One host per process: the callback the driver calls has no context of its own.
  CIdeHost(const DriverExports& driver, LineSink sink);
  ~CIdeHost();
  CIdeHost(const CIdeHost&) = delete;
  CIdeHost& operator=(const CIdeHost&) = delete;

  const DriverExports& Driver() const { return m_driver; }
  void Report(const std::string& line) const { m_sink(line); }

  // The IDE's start: EnumUv351 with the option text, the items 10, 17, 18, 14, 15, 7, 8
  // and 9, then initialise. Answers initialise's result.
  uint32_t Start(const std::string& options);

  // Runs the messages the driver posted, in order, on the calling thread.
  void DrainPosted();

  // What the driver said failed (AgHostWindow.Failed) since the last call, in order.
  std::vector<std::string> TakeFailures() { return std::exchange(m_failures, {}); }

  // Adds a breakpoint to the list when the driver accepts its kind (AG_BreakFunc 5) and
  // marks it (AG_BreakFunc 1). False with the reason when it is refused.
  bool SetBreakpoint(uint16_t address, uint32_t kind, bool enabled, uint32_t passCount, const std::string& command,
                     std::string& why);
  // Enables or disables a breakpoint of the list; false when there is none there.
  bool EnableBreakpoint(uint16_t address, bool enabled);
  // Unmarks (AG_BreakFunc 2) and removes the breakpoint at the address.
  bool ClearBreakpoint(uint16_t address);
  // Marks every breakpoint of the list again (after a reset freed the maps).
  void RearmBreakpoints();
  const std::list<HostBreakpoint>& Breakpoints() const { return m_breakpoints; }

  uint32_t PcCell() const { return m_pcCell; }
  AgOptionRecord& OptionRecord() { return m_optionRecord; }
  AgRegViewRegistration* RegisterView() const { return m_registerView; }
  AgMenuEntry* Menu() const { return m_menu; }
  void (*UpdateDialogs() const)() { return m_updateDialogs; }

  // Leaves the driver's dialogs to the driver, which shows its own windows, instead of
  // answering them; called before Start.
  void LeaveDialogsToDriver() { m_window.dialogs = nullptr; }

  // Answers for the driver's dialogs, used in order; a dialog without one is cancelled.
  void QueueDataAnswer(DataAnswer answer) { m_dataAnswers.push_back(std::move(answer)); }
  void QueueBoxAnswer(bool ok) { m_boxAnswers.push_back(ok); }
  void QueueSetupAnswer(bool ok) { m_setupAnswers.push_back(ok); }
  void QueueValueAnswer(std::optional<std::string> text) { m_valueAnswers.push_back(std::move(text)); }

  // The program the flash download asks for chunk by chunk.
  void SetProgram(std::vector<kv::hexflat::HexChunk> chunks) { m_program = std::move(chunks); }
  // The driver runs the host's messages while it waits for the flash download's writer:
  // the n-th of those rounds (1-based) is a key-down of Esc; 0 never.
  void EscapeAtDispatch(uint32_t n) {
    m_escapeAt = n;
    m_dispatches = 0;
  }

 private:
  static intptr_t Send(void* context, uint32_t message, uintptr_t code, intptr_t argument);
  static void Post(void* context, uint32_t message, uintptr_t code, intptr_t argument);
  static void* Callback(uint32_t code, void* argument);
  static int32_t DataDialog(void* context, int32_t mode, uint32_t* length, uint8_t bytes[AG_DATA_BUFFER_SIZE]);
  static int32_t SetupDialog(void* context, int32_t which);
  static int32_t MessageBox(void* context, const char* text, const char* caption, uint32_t flags);
  static int32_t TypedValue(void* context, int32_t kind, char* text, uint32_t capacity);
  static int32_t DispatchMessage(void* context);
  static void Failed(void* context, const char* operation);

  intptr_t HandleMessage(uint32_t message, uintptr_t code, intptr_t argument);
  void* HandleCallback(uint32_t code, void* argument);
  AgFlashChunk* NextChunk(const AgFlashChunk* previous);
  void Relink();
  HostBreakpoint* Find(uint16_t address);

  DriverExports m_driver;
  LineSink m_sink;
  AgDialogAnswers m_dialogs{};
  AgHostWindow m_window{};
  AgBreakpoint* m_listHead = nullptr;
  std::list<HostBreakpoint> m_breakpoints;
  uint32_t m_pcCell = 0;
  uintptr_t m_modelessCell = 0;
  AgMenuEntry* m_menu = nullptr;
  void (*m_updateDialogs)() = nullptr;
  AgOptionRecord m_optionRecord{};
  AgRegViewRegistration* m_registerView = nullptr;

  std::mutex m_postedMutex;
  std::vector<std::pair<uintptr_t, intptr_t>> m_posted;

  std::deque<DataAnswer> m_dataAnswers;
  std::deque<bool> m_boxAnswers;
  std::deque<bool> m_setupAnswers;
  std::deque<std::optional<std::string>> m_valueAnswers;

  std::vector<kv::hexflat::HexChunk> m_program;
  AgFlashChunk m_chunk{};
  size_t m_chunkIndex = 0;
  uint32_t m_escapeAt = 0;
  uint32_t m_dispatches = 0;
  std::vector<std::string> m_failures;
};

// "48 65 6C" for bytes; "\n" shown as the two characters \ and n in texts.
std::string HexBytes(const uint8_t* bytes, size_t count);
std::string VisibleText(const std::string& text);

}  // namespace benchhost
