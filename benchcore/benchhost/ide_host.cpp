// The host that plays the IDE: items, messages, the callback, the breakpoint list and the
// dialog answers.
#include "benchhost/ide_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/hex_digits.h"
#include "platform/text_codec.h"

namespace benchhost {
namespace {

// The host the driver's callback reaches (the callback has no context).
CIdeHost* theHost = nullptr;

// Fixed-width upper-case hex, e.g. 255 gives "0x000000FF".
std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A driver text (GBK bytes, ending in a line feed) as one UTF-8 line.
std::string DriverText(const char* text) {
  std::string line = kv::platform::GbkToUtf8(text != nullptr ? text : "");
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return VisibleText(line);
}

// Keeps printable ASCII 0x20..0x7E and shows every other byte as a dot, e.g. 48 0A 69 gives "H.i".
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  return text;
}

}  // namespace

std::string HexBytes(const uint8_t* bytes, size_t count) { return kv::platform::HexText(bytes, count, " "); }

// Only the line feed is escaped; other control characters pass through unchanged.
std::string VisibleText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

CIdeHost::CIdeHost(const DriverExports& driver, LineSink sink) : m_driver(driver), m_sink(std::move(sink)) {
  // Both tables carry this as their context, and the window points at m_dialogs, so the host must
  // stay at this address while the driver holds them.
  m_dialogs = AgDialogAnswers{this, DataDialog, SetupDialog, MessageBox, TypedValue};
  m_window = AgHostWindow{this, Send, Post, &m_dialogs, DispatchMessage, Failed};
  theHost = this;
}

CIdeHost::~CIdeHost() {
  // The window and the cells handed over are members of this host: the driver, which
  // stays loaded, forgets them with the window.
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, nullptr);
  if (theHost == this) theHost = nullptr;
}

uint32_t CIdeHost::Start(const std::string& options) {
  // snprintf truncates the option text to the record's field and always terminates it.
  std::snprintf(m_optionRecord.options, sizeof m_optionRecord.options, "%s", options.c_str());
  Report("EnumUv351 -> " + std::to_string(m_driver.EnumUv351(&m_optionRecord, 2)));
  // The items go over in the IDE's order, and initialise comes only after all of them.
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, &m_window);
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_HOST_MESSAGE, reinterpret_cast<void*>(uintptr_t{kHostMessage}));
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_CALLBACK, reinterpret_cast<void*>(&CIdeHost::Callback));
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_BREAKPOINTS, &m_listHead);
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_PC_CELL, &m_pcCell);
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_MENU, &m_menu);
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_UPDATE_DIALOGS, &m_updateDialogs);
  m_driver.AG_Init(AG_INIT_ITEM | AG_ITEM_MODELESS_CELL, &m_modelessCell);
  const uint32_t result = m_driver.AG_Init(AG_INIT_INITIALISE, nullptr);
  Report("initialise -> " + std::to_string(result));
  // Reports what the driver posted during initialise.
  DrainPosted();
  return result;
}

void CIdeHost::DrainPosted() {
  // The vector is swapped out under the lock, so Post can keep adding while these are reported;
  // anything posted meanwhile waits for the next drain.
  std::vector<std::pair<uintptr_t, intptr_t>> posted;
  {
    std::lock_guard<std::mutex> lock(m_postedMutex);
    posted.swap(m_posted);
  }
  for (const auto& [code, argument] : posted) {
    if (code == AG_MSG_STOP_DEBUG) {
      Report("posted: stop debugging (5)");
    } else {
      Report("posted: message " + std::to_string(code) + " " + Hex32(static_cast<uint32_t>(argument)));
    }
  }
}

intptr_t CIdeHost::Send(void* context, uint32_t message, uintptr_t code, intptr_t argument) {
  // Sent messages are handled at once, on whichever thread the driver calls from.
  return static_cast<CIdeHost*>(context)->HandleMessage(message, code, argument);
}

void CIdeHost::Post(void* context, uint32_t message, uintptr_t code, intptr_t argument) {
  auto* host = static_cast<CIdeHost*>(context);
  // Messages other than the registered host message are dropped without a report.
  if (message != kHostMessage) return;
  std::lock_guard<std::mutex> lock(host->m_postedMutex);
  host->m_posted.emplace_back(code, argument);
}

intptr_t CIdeHost::HandleMessage(uint32_t message, uintptr_t code, intptr_t argument) {
  if (message != kHostMessage) {
    Report("sent: unregistered message " + std::to_string(message));
    return 0;
  }
  switch (code) {
    case AG_MSG_OUTPUT_TEXT:
      Report("output: " + DriverText(reinterpret_cast<const char*>(argument)));
      break;
    case AG_MSG_FLASH_TEXT:
      Report("flash output: " + DriverText(reinterpret_cast<const char*>(argument)));
      break;
    case AG_MSG_SERIAL: {
      const auto* record = reinterpret_cast<const AgSerialRecord*>(argument);
      Report("serial: " + Hex32(record->words[0]) + " " + Hex32(record->words[1]) + " " + Hex32(record->words[4]));
      break;
    }
    default:
      Report("sent: message " + std::to_string(code));
      break;
  }
  // Every sent message is answered with 0.
  return 0;
}

void* CIdeHost::Callback(uint32_t code, void* argument) {
  // The callback carries no host pointer, so it goes through theHost; with no host it answers
  // null.
  return theHost != nullptr ? theHost->HandleCallback(code, argument) : nullptr;
}

void* CIdeHost::HandleCallback(uint32_t code, void* argument) {
  switch (code) {
    case AG_CB_PROGRESS: {
      const auto* p = static_cast<const AgProgress*>(argument);
      if (p->job == AG_PROGRESS_BEGIN) Report(std::string("progress: begin ") + (p->label ? p->label : ""));
      if (p->job == AG_PROGRESS_SET) Report("progress: " + std::to_string(p->position) + "%");
      if (p->job == AG_PROGRESS_END) Report("progress: end");
      return nullptr;
    }
    case AG_CB_REGISTER_VIEW:
      // Only the pointer is kept, so RegisterView reads the driver's own record.
      m_registerView = static_cast<AgRegViewRegistration*>(argument);
      Report("register view: " + std::to_string(m_registerView->groupCount) + " groups, " +
             std::to_string(m_registerView->itemCount) + " items");
      return nullptr;
    case AG_CB_COMMAND:
      Report("command: " + VisibleText(static_cast<const char*>(argument)));
      return nullptr;
    case AG_CB_FLASH_CHUNK:
      return NextChunk(static_cast<const AgFlashChunk*>(argument));
    default:
      Report("callback: " + std::to_string(code));
      return nullptr;
  }
}

AgFlashChunk* CIdeHost::NextChunk(const AgFlashChunk* previous) {
  // A null previous chunk starts the program over. With two chunks the replies are chunk 0, chunk
  // 1, then {0, 0, nullptr}, which marks the end.
  if (previous == nullptr) m_chunkIndex = 0;
  if (m_chunkIndex < m_program.size()) {
    const kv::hexflat::HexChunk& chunk = m_program[m_chunkIndex++];
    // The bytes pointer refers into m_program, and the returned record is m_chunk, which the next
    // call overwrites.
    m_chunk = AgFlashChunk{AG_SPACE_CODE | chunk.address, static_cast<uint32_t>(chunk.bytes.size()), chunk.bytes.data()};
  } else {
    m_chunk = AgFlashChunk{0, 0, nullptr};
  }
  return &m_chunk;
}

int32_t CIdeHost::DataDialog(void* context, int32_t mode, uint32_t* length, uint8_t bytes[AG_DATA_BUFFER_SIZE]) {
  auto* host = static_cast<CIdeHost*>(context);
  if (mode == AG_DATA_OUTPUT) {
    // The report is capped at the buffer size even when the driver offers a larger length.
    const uint32_t shown = std::min<uint32_t>(*length, AG_DATA_BUFFER_SIZE);
    host->Report("dialog: output data, " + std::to_string(shown) + " bytes: " + HexBytes(bytes, shown));
    host->Report("        text: \"" + Printable(bytes, shown) + "\"");
    return AG_DIALOG_OK;
  }
  const std::string offered = "dialog: input data (" + std::to_string(*length) + " bytes offered): ";
  // With no queued answer the dialog is cancelled and neither bytes nor length change.
  if (host->m_dataAnswers.empty()) {
    host->Report(offered + "closed without an answer");
    return AG_DIALOG_CANCEL;
  }
  const DataAnswer answer = host->m_dataAnswers.front();
  host->m_dataAnswers.pop_front();
  const size_t count = std::min<size_t>(answer.bytes.size(), AG_DATA_BUFFER_SIZE);
  std::copy_n(answer.bytes.begin(), count, bytes);  // an answer without bytes copies none
  *length = std::min<uint32_t>(answer.length.value_or(static_cast<uint32_t>(count)), AG_DATA_BUFFER_SIZE);
  host->Report(offered + (answer.ok ? "OK, " : "closed, ") + std::to_string(*length) + " bytes: " +
               HexBytes(bytes, std::min<uint32_t>(*length, static_cast<uint32_t>(count))));
  // A closed answer still leaves its bytes and length in the driver's buffer.
  return answer.ok ? AG_DIALOG_OK : AG_DIALOG_CANCEL;
}

int32_t CIdeHost::SetupDialog(void* context, int32_t which) {
  auto* host = static_cast<CIdeHost*>(context);
  // An empty queue means Cancel; any value of which other than the flash setup is reported as
  // target.
  const bool ok = !host->m_setupAnswers.empty() && host->m_setupAnswers.front();
  if (!host->m_setupAnswers.empty()) host->m_setupAnswers.pop_front();
  host->Report(std::string("dialog: setup (") + (which == AG_SETUP_FLASH ? "flash" : "target") + "): " +
               (ok ? "OK" : "Cancel"));
  return ok ? AG_DIALOG_OK : AG_DIALOG_CANCEL;
}

int32_t CIdeHost::MessageBox(void* context, const char* text, const char* caption, uint32_t flags) {
  auto* host = static_cast<CIdeHost*>(context);
  // A box without OK/Cancel is always answered OK and consumes no queued answer; one with Cancel
  // and an empty queue gets Cancel.
  const bool withCancel = (flags & AG_BOX_OK_CANCEL) != 0;
  bool ok = !withCancel;
  if (withCancel && !host->m_boxAnswers.empty()) ok = host->m_boxAnswers.front();
  if (withCancel && !host->m_boxAnswers.empty()) host->m_boxAnswers.pop_front();
  host->Report(std::string("dialog: message box \"") + caption + "\": " + VisibleText(text) + " -> " +
               (ok ? "OK" : "Cancel"));
  return ok ? AG_DIALOG_OK : AG_DIALOG_CANCEL;
}

int32_t CIdeHost::TypedValue(void* context, int32_t kind, char* text, uint32_t capacity) {
  auto* host = static_cast<CIdeHost*>(context);
  std::optional<std::string> answer;
  // A queued nullopt is consumed and answers Cancel, the same as an empty queue.
  if (!host->m_valueAnswers.empty()) {
    answer = host->m_valueAnswers.front();
    host->m_valueAnswers.pop_front();
  }
  host->Report("dialog: typed value (kind " + std::to_string(kind) + "): " + (answer ? "\"" + *answer + "\"" : "Cancel"));
  // The answer is consumed even when capacity is 0. Otherwise snprintf truncates it to capacity-1
  // characters.
  if (!answer || capacity == 0) return AG_DIALOG_CANCEL;
  std::snprintf(text, capacity, "%s", answer->c_str());
  return AG_DIALOG_OK;
}

int32_t CIdeHost::DispatchMessage(void* context) {
  auto* host = static_cast<CIdeHost*>(context);
  // Counting happens only while m_escapeAt is non-zero. With n=3, rounds 1 and 2 answer 0 and
  // round 3 answers Esc; later rounds answer 0 until EscapeAtDispatch resets the count.
  if (host->m_escapeAt == 0 || ++host->m_dispatches != host->m_escapeAt) return 0;
  host->Report("key: Esc");
  return AG_KEY_ESCAPE;
}

void CIdeHost::Failed(void* context, const char* operation) {
  // Collected for TakeFailures; a null operation is recorded as "an operation".
  static_cast<CIdeHost*>(context)->m_failures.emplace_back(operation != nullptr ? operation : "an operation");
}

// Threads record.next through the list in insertion order, starting at m_listHead, which the
// driver received. std::list nodes do not move, so the pointers stay valid until their node is
// erased; this must run after every insertion or removal.
void CIdeHost::Relink() {
  AgBreakpoint** link = &m_listHead;
  for (HostBreakpoint& bp : m_breakpoints) {
    // The command pointer refers into the element's own string; an empty command becomes null.
    bp.record.command = bp.command.empty() ? nullptr : bp.command.c_str();
    *link = &bp.record;
    link = &bp.record.next;
  }
  *link = nullptr;
}

HostBreakpoint* CIdeHost::Find(uint16_t address) {
  for (HostBreakpoint& bp : m_breakpoints) {
    // Records hold the address tagged with AG_SPACE_CODE, so the lookup compares against the
    // tagged value.
    if (bp.record.address == (AG_SPACE_CODE | address)) return &bp;
  }
  return nullptr;
}

bool CIdeHost::SetBreakpoint(uint16_t address, uint32_t kind, bool enabled, uint32_t passCount,
                             const std::string& command, std::string& why) {
  // Only one breakpoint per address is allowed.
  if (Find(address) != nullptr) {
    why = "a breakpoint is already set there";
    return false;
  }
  HostBreakpoint candidate;
  candidate.record.flags = (kind & AG_BP_KIND_MASK) | (enabled ? AG_BP_ENABLED : 0);
  candidate.record.address = AG_SPACE_CODE | address;
  // A pass count of 0 is stored as 1, and the initial count keeps the same value.
  candidate.record.passCount = passCount == 0 ? 1 : passCount;
  candidate.record.initialPassCount = candidate.record.passCount;
  candidate.command = command;
  AgAddress where{};
  where.address = candidate.record.address;
  // The driver checks the candidate before it joins the list, so a refused kind leaves the list
  // untouched.
  if (m_driver.AG_BreakFunc(5, 0, &where, &candidate.record) == nullptr) {
    why = "the driver refuses this kind of breakpoint";
    return false;
  }
  m_breakpoints.push_back(std::move(candidate));
  // The list is linked before the mark, so the driver sees the new record in the list when marking
  // it.
  Relink();
  if (m_driver.AG_BreakFunc(1, 0, &where, &m_breakpoints.back().record) == nullptr) {
    // An unmarked breakpoint stays in the list and the call still succeeds.
    Report("note: the address has no attributes; the breakpoint is not marked");
  }
  return true;
}

bool CIdeHost::EnableBreakpoint(uint16_t address, bool enabled) {
  HostBreakpoint* bp = Find(address);
  if (bp == nullptr) return false;
  bp->record.flags = enabled ? bp->record.flags | AG_BP_ENABLED : bp->record.flags & ~uint32_t{AG_BP_ENABLED};
  AgAddress where{};
  where.address = bp->record.address;
  // The address is marked again so the driver picks up the changed enabled flag; its result is
  // ignored.
  m_driver.AG_BreakFunc(1, 0, &where, &bp->record);
  return true;
}

bool CIdeHost::ClearBreakpoint(uint16_t address) {
  HostBreakpoint* bp = Find(address);
  if (bp == nullptr) return false;
  AgAddress where{};
  where.address = bp->record.address;
  // Unmarking happens while the record is still alive; after removal, Relink keeps m_listHead from
  // pointing at the erased node.
  m_driver.AG_BreakFunc(2, 0, &where, &bp->record);
  m_breakpoints.remove_if([bp](const HostBreakpoint& b) { return &b == bp; });
  Relink();
  return true;
}

void CIdeHost::RearmBreakpoints() {
  for (HostBreakpoint& bp : m_breakpoints) {
    AgAddress where{};
    where.address = bp.record.address;
    // Each mark's result is ignored, so addresses without attributes are skipped silently.
    m_driver.AG_BreakFunc(1, 0, &where, &bp.record);
  }
}

}  // namespace benchhost
