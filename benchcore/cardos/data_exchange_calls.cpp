// The calls through which a program takes its input, hands back its response and ends:
// _get_input, _set_response and _exit.
#include <vector>

#include "cardos/card_os.h"
#include "cardos/target_memory.h"

using KV520::VFS_OK;
using KV520::VfsResult;

namespace {

// Slots: 0-2 pointer to the buffer; 3-4 length, of which only slot 4 counts.
CardOsOutcome GetInput(CCardOs& os, const CardOsCall&) {
  const TargetPointer buffer = SlotPointer(os.Machine(), 0);
  const uint8_t length = SlotByte(os.Machine(), 4);
  CardInput answer;
  try {
    answer = os.Host().AskInput(length);
  } catch (...) {
    answer = CardInput{};  // a request that failed counts as one closed without input
  }
  // Exactly the asked length, whatever length the caller chose or however it answered.
  return CardOsOutcome::Status(WriteTargetMemory(os.Machine(), answer.bytes.data(), buffer, length));
}

// Slots: 0-1 length (16-bit); 2-4 pointer to the response.
CardOsOutcome SetResponse(CCardOs& os, const CardOsCall&) {
  const uint16_t length = SlotWord(os.Machine(), 0);
  std::vector<uint8_t> response(length);
  const VfsResult read = ReadTargetMemory(os.Machine(), response.data(), SlotPointer(os.Machine(), 2), length);
  if (read != VFS_OK) return CardOsOutcome::Status(read);
  os.Host().ShowResponse(response);
  return CardOsOutcome::Status(VFS_OK);
}

// The card is kept by the host, a failure printed, the run stopped; R7 stays as it was.
// A card without a tree (its reload failed) is never handed on, so an empty image never
// replaces the user's file.
CardOsOutcome Exit(CCardOs& os, const CardOsCall& call) {
  KV520::CDebuggerVfs& card = os.theVirtualCard();
  const VfsResult saved = card.HasTree() ? os.Host().SaveCard(card) : card.NoTreeResult();
  if (saved != VFS_OK) os.ReportCardOsError(call.errorName, saved);
  os.NoteExit();
  os.Host().StopRun();
  return CardOsOutcome::RegistersSet();
}

}  // namespace

void RegisterDataExchangeCalls(CCardOsCallTable& table) {
  table.Register({0xFF01, "_exit", "_exit", Exit});
  table.Register({0xFF10, "_get_input", "_get_input", GetInput});
  table.Register({0xFF11, "_set_response", "set_response", SetResponse});
}
