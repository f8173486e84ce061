// The host's breakpoint list as the run sees it, and the breakpoint marks in the memory
// attribute words (AG_BpInfo, AG_BreakFunc).
#include "frame.h"

namespace benchcore {
namespace {

// theBreakpointList points at the host's own head pointer, so each walk sees the host's current
// list; with no such pointer the list counts as empty.
AgBreakpoint* ListHead() {
  const DriverState& d = Driver();
  return d.theBreakpointList != nullptr ? *d.theBreakpointList : nullptr;
}

uint32_t Kind(const AgBreakpoint& bp) { return bp.flags & AG_BP_KIND_MASK; }
bool Enabled(const AgBreakpoint& bp) { return (bp.flags & AG_BP_ENABLED) != 0; }
bool EnabledExec(const AgBreakpoint& bp) { return Kind(bp) == AG_BP_EXEC && Enabled(bp); }

// Only an exact address match counts, and the first enabled execution breakpoint in list order is
// returned.
AgBreakpoint* FindEnabledExec(uint32_t key) {
  for (AgBreakpoint* bp = ListHead(); bp != nullptr; bp = bp->next) {
    if (EnabledExec(*bp) && bp->address == key) return bp;
  }
  return nullptr;
}

// Clears the `clear` bits before setting the `set` bits, so one call can swap two marks; for
// example, word 0b0110 with clear 0b0010 and set 0b1000 gives 0b1100.
void SetBits(uint16_t& word, uint16_t clear, uint16_t set) { word = static_cast<uint16_t>((word & ~clear) | set); }

}  // namespace

bool IsExecBreakpoint(uint32_t key) { return FindEnabledExec(key) != nullptr; }

int BreakpointHit(uint32_t key) {
  AgBreakpoint* bp = FindEnabledExec(key);
  if (bp == nullptr) return 2;
  // A pass count of 3 lets the first two hits go on, counting down to 1, and the third hit stops,
  // or runs the command instead.
  if (bp->passCount > 1) {
    --bp->passCount;
    return 0;
  }
  // A breakpoint with a command never stops the run; the host runs the command each time it is
  // reached.
  if (bp->command != nullptr) {
    CallHost(AG_CB_COMMAND, const_cast<char*>(bp->command));
    return 0;
  }
  return 1;
}

int PrepareRun(bool /*starting*/, uint32_t address) {
  DriverState& d = Driver();
  d.theCondBpCount = 0;
  d.theAccessBpCount = 0;
  for (AgBreakpoint* bp = ListHead(); bp != nullptr; bp = bp->next) {
    if (!Enabled(*bp)) continue;
    if (Kind(*bp) == AG_BP_CONDITIONAL) ++d.theCondBpCount;
    if (Kind(*bp) == AG_BP_ACCESS) ++d.theAccessBpCount;
  }
  // Only when no enabled conditional or access breakpoint exists is a run-until breakpoint picked.
  if (d.theCondBpCount == 0 && d.theAccessBpCount == 0) {
    for (AgBreakpoint* bp = ListHead(); bp != nullptr; bp = bp->next) {
      // Only the low 16 bits are compared, so a breakpoint at 0x00011234 matches 0x1234;
      // 0xFFFFFFFF never matches.
      if (EnabledExec(*bp) && address != 0xFFFFFFFFu && (bp->address & 0xFFFF) == (address & 0xFFFF)) {
        d.theRunUntilBp = bp;
        break;
      }
    }
  }
  return 1;  // arming breakpoints in the simulator always succeeds
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t AG_BpInfo(uint16_t code, AgAddress* address) {
  DriverState& d = Driver();
  if (d.theShutdown) return 0;
  uint32_t result = 0;
  // Codes 5 and 6 count execution breakpoints (5 only enabled ones), including those without an
  // attribute word; 6 clears both marks and 5 turns a set break mark into a disabled one.
  if (code == 5 || code == 6) {
    for (AgBreakpoint* bp = ListHead(); bp != nullptr; bp = bp->next) {
      if (Kind(*bp) != AG_BP_EXEC || (code == 5 && !Enabled(*bp))) continue;
      ++result;
      uint16_t* word = d.theAttributeMaps.GetAttributePointer(bp->address);
      if (word == nullptr) continue;
      if (code == 6) {
        SetBits(*word, AG_ATTR_BREAK | AG_ATTR_BREAK_DISABLED, 0);
      } else if (*word & AG_ATTR_BREAK) {
        SetBits(*word, AG_ATTR_BREAK, AG_ATTR_BREAK_DISABLED);
      }
    }
  } else {
    uint16_t* word = address != nullptr ? d.theAttributeMaps.GetAttributePointer(address->address) : nullptr;
    if (word == nullptr) {
      // No address, or an address without an attribute word, answers 0x80000000 whatever the code.
      result = 0x80000000u;
    } else {
      switch (code) {
        case 1:
        case 7:
          result = *word & 0x58u;
          break;
        case 8:
          // Case 8 enables only a disabled mark and 9 disables only an enabled one; 11 sets the
          // break mark unconditionally.
          if (*word & AG_ATTR_BREAK_DISABLED) SetBits(*word, AG_ATTR_BREAK_DISABLED, AG_ATTR_BREAK);
          break;
        case 9:
          if (*word & AG_ATTR_BREAK) SetBits(*word, AG_ATTR_BREAK, AG_ATTR_BREAK_DISABLED);
          break;
        case 10:
          SetBits(*word, AG_ATTR_BREAK | AG_ATTR_BREAK_DISABLED, 0);
          break;
        case 11:
          SetBits(*word, AG_ATTR_BREAK_DISABLED, AG_ATTR_BREAK);
          break;
        default:
          break;
      }
    }
  }
  ShutdownNotice();
  return result;
}

AG_EXPORT AgBreakpoint* AG_BreakFunc(uint16_t code, uint16_t /*unused*/, AgAddress* address,
                                     AgBreakpoint* breakpoint) {
  DriverState& d = Driver();
  if (d.theShutdown) return nullptr;
  AgBreakpoint* result = breakpoint;
  // Code 5 only filters: a null or access breakpoint gives null.
  if (code == 5) {
    if (breakpoint == nullptr || Kind(*breakpoint) == AG_BP_ACCESS) result = nullptr;
  } else {
    uint16_t* word = address != nullptr ? d.theAttributeMaps.GetAttributePointer(address->address) : nullptr;
    if (word == nullptr) {
      result = nullptr;
    } else if (code == 1 || code == 4) {
      // A null or disabled breakpoint leaves a disabled mark.
      if (breakpoint != nullptr && Enabled(*breakpoint)) {
        SetBits(*word, AG_ATTR_BREAK_DISABLED, AG_ATTR_BREAK);
      } else {
        SetBits(*word, AG_ATTR_BREAK, AG_ATTR_BREAK_DISABLED);
      }
    } else if (code == 2) {
      SetBits(*word, AG_ATTR_BREAK | AG_ATTR_BREAK_DISABLED, 0);
    }
  }
  ShutdownNotice();
  return result;
}
