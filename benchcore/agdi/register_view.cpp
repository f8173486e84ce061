// The register view: two groups and 22 items registered with the host, read from and
// written to the view's copy of the registers, with the highlighting of changed values.
#include <cstdio>
#include <cstring>

#include "frame.h"

namespace benchcore {
namespace {

// Item numbers the host passes back: 0-7 are r0-r7, 16-20 the system registers, 256 the PSW with
// its seven bit fields at 257-263, and 264 an empty row.
enum : uint16_t {
  kItemA = 16,
  kItemB = 17,
  kItemSp = 18,
  kItemDptr = 19,
  kItemPc = 20,
  kItemPsw = 256,
  kItemFirstPswBit = 257,
  kItemLastPswBit = 263,
  kItemEmpty = 264,
};

AgRegViewGroup theGroups[2] = {{0, 1, "Regs"}, {0, 1, "Sys"}};

// Every other field starts at zero. snprintf cuts the name to the item's name field.
AgRegViewItem Item(uint8_t group, uint16_t number, const char* name, bool isPc = false, bool canChange = true) {
  AgRegViewItem item{};
  item.kind = 1;
  item.group = group;
  item.number = number;
  std::snprintf(item.name, sizeof item.name, "%s", name);
  item.isPc = isPc ? 1 : 0;
  item.canChange = canChange ? 1 : 0;
  return item;
}

// Eight rows in group 0 and fourteen in group 1. The last row is empty and cannot be changed.
AgRegViewItem theItems[22] = {
    Item(0, 0, "r0"),       Item(0, 1, "r1"),    Item(0, 2, "r2"),      Item(0, 3, "r3"),
    Item(0, 4, "r4"),       Item(0, 5, "r5"),    Item(0, 6, "r6"),      Item(0, 7, "r7"),
    Item(1, kItemA, "a"),   Item(1, kItemB, "b"), Item(1, kItemSp, "sp"), Item(1, kItemDptr, "dptr"),
    Item(1, kItemPc, "PC  $", true),
    Item(1, kItemPsw, "psw"), Item(1, 257, "p"), Item(1, 258, "f1"),    Item(1, 259, "ov"),
    Item(1, 260, "rs"),     Item(1, 261, "f0"),  Item(1, 262, "ac"),    Item(1, 263, "cy"),
    Item(1, kItemEmpty, "", false, false),
};

// The PSW bit fields of items 257-263: p, f1, ov, rs, f0, ac, cy.
struct PswField {
  uint8_t mask;
  uint8_t shift;
};
// rs is the only two-bit field: PSW 0x18 gives rs = 3.
constexpr PswField kPswFields[7] = {{0x01, 0}, {0x02, 1}, {0x04, 2}, {0x18, 3}, {0x20, 5}, {0x40, 6}, {0x80, 7}};

// An item's value and the format of its text; false for numbers without a value.
bool ItemValue(uint16_t number, const RegisterRecord& r, uint32_t& value, const char*& format) {
  // The default is two hex digits. DPTR and PC use four and PSW bits use decimal. A number with no
  // value, such as 264, gets value 0 and a null format, and the call returns false.
  format = "0x%02x";
  if (number < 8) {
    value = r.R[number];
  } else if (number == kItemA) {
    value = r.A;
  } else if (number == kItemB) {
    value = r.B;
  } else if (number == kItemSp) {
    value = r.SP;
  } else if (number == kItemDptr) {
    // DPH 0x12 and DPL 0x34 give 0x1234.
    value = static_cast<uint32_t>(r.DPH) * 256 + r.DPL;
    format = "0x%04x";
  } else if (number == kItemPc) {
    value = r.PC & 0xFFFF;
    format = "0x%04x";
  } else if (number == kItemPsw) {
    value = r.PSW;
  } else if (number >= kItemFirstPswBit && number <= kItemLastPswBit) {
    const PswField field = kPswFields[number - kItemFirstPswBit];
    value = static_cast<uint32_t>((r.PSW & field.mask) >> field.shift);
    format = "%d";
  } else {
    value = 0;
    format = nullptr;
  }
  return format != nullptr;
}

void RegViewGet(AgRegViewItem* item, uint32_t code) {
  DriverState& d = Driver();
  if (d.theShutdown || item == nullptr) return;
  // Top nibble 0x4 is ignored. 0x8 refreshes the view's copy from the synced registers and writes
  // its PC to the host's cell. Any other code updates this one item.
  const uint32_t top = code >> 28;
  if (top == 0x4) return;
  if (top == 0x8) {
    SyncHostPC();
    d.theViewRegisters = d.theRegisters;
    if (d.theHostPcCell != nullptr) *d.theHostPcCell = d.theViewRegisters.PC;
    return;
  }
  item->redraw = 0;
  if (item->number == 21 || item->number == 22) return;
  uint32_t value = 0;
  const char* format = nullptr;
  ItemValue(item->number, d.theViewRegisters, value, format);
  bool rewritten = false;
  // The text is rewritten only on a new value or an empty text, so the first read always fills it.
  // A null format leaves it empty.
  if (value != item->lastValue || item->value[0] == '\0') {
    if (format != nullptr) {
      std::snprintf(item->value, sizeof item->value, format, value);
    } else {
      item->value[0] = '\0';
    }
    rewritten = true;
  }
  // The PC row is never highlighted, only redrawn when its text changes. Other rows light up on a
  // change, and the next unchanged read drops the highlight with a redraw.
  if (item->isPc) {
    if (rewritten) item->redraw = 1;
    item->highlight = 0;
  } else if (value != item->lastValue) {
    item->highlight = 1;
    item->redraw = 1;
  } else if (item->highlight) {
    item->highlight = 0;
    item->redraw = 1;
  }
  item->lastValue = value;
  item->cleared = 0;
}

// Writes into the view's copy and then applies that copy to the registers, returning 1. It returns
// 0 with no change during shutdown or a run, on null arguments or for an unknown number.
uint32_t RegViewSet(AgRegViewItem* item, const AgRegValue* value) {
  DriverState& d = Driver();
  if (d.theShutdown || d.theRunning || item == nullptr || value == nullptr) return 0;
  RegisterRecord& v = d.theViewRegisters;
  const uint8_t first = value->bytes[0];
  const uint16_t number = item->number;
  if (number < 8) {
    v.R[number] = first;
  } else if (number == kItemA) {
    v.A = first;
  } else if (number == kItemB) {
    v.B = first;
  } else if (number == kItemSp) {
    v.SP = first;
  } else if (number == kItemDptr) {
    v.DPL = value->bytes[0];
    v.DPH = value->bytes[1];
  } else if (number == kItemPc) {
    // The host's 16-bit value is put in code-address form, as GetHostPC does.
    v.PC = static_cast<uint32_t>(value->u16) + CODE_ADDRESS_BASE;
  } else if (number == kItemPsw) {
    v.PSW = first;
  } else if (number >= kItemFirstPswBit && number <= kItemLastPswBit) {
    const PswField field = kPswFields[number - kItemFirstPswBit];
    // The value is shifted into the field and masked, so bits beyond the field are dropped.
    // Writing 2 to rs (item 260) with PSW 0x00 gives 0x10.
    v.PSW = static_cast<uint8_t>((v.PSW & ~field.mask) | ((first << field.shift) & field.mask));
  } else {
    return 0;
  }
  ApplyRegisterRecord(RegisterRecord(v));
  return 1;
}

AgRegViewRegistration theRegistration = {2, 22, theGroups, theItems, RegViewGet, RegViewSet};

}  // namespace

// The registration, groups and items have static storage, so the pointers the host keeps stay
// valid.
void InitRegisterView() { CallHost(AG_CB_REGISTER_VIEW, &theRegistration); }

}  // namespace benchcore
