// Typing and keys: overwriting bytes in the character and hexadecimal columns, caret
// moves, Shift selection, Tab, Home/End and paging.
#include <algorithm>

#include "platform/hex_digits.h"
#include "ui/hex_edit_logic.h"

namespace kv::ui {

namespace {

// With Ctrl held these codes act as clipboard commands instead of typed bytes. Ctrl+Z is swallowed
// without doing anything.
constexpr uint8_t kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18, kCtrlZ = 0x1A;

}  // namespace

// Typing only overwrites: a whole byte in character mode, one nibble in the hex modes. The data
// never grows, and nothing is written at or past the length.
void HexEditLogic::OnChar(uint8_t code, bool ctrl) {
  if (!InputAllowed()) return;
  if (policy_.honoursReadOnly && readOnly_) return;
  // Tab and Backspace act as keys in OnKeyDown, so their character events are dropped here.
  if (code == '\t' || code == '\b') return;
  if (ctrl && (code == kCtrlC || code == kCtrlV || code == kCtrlX || code == kCtrlZ)) {
    if (code == kCtrlC && HasSelection()) Copy();
    if (code == kCtrlX && HasSelection()) Cut();
    if (code == kCtrlV) Paste();
  } else {
    ClearSelection();
    if (mode_ == 1) {
      if (caret_ < length_) {
        data_[caret_] = code;
        Move(1, 0);
      }
    } else if (mode_ >= 2) {
      const int digit = platform::HexDigitValue(static_cast<char>(code));
      if (digit >= 0 && caret_ < length_) {
        uint8_t& byte = data_[caret_];
        // Mode 2 writes the high nibble and mode 3 the low one. Typing 'A' on 0x3C gives 0xAC in
        // mode 2 and 0x3A in mode 3.
        byte = mode_ == 2 ? static_cast<uint8_t>((byte & 0x0F) | digit << 4)
                          : static_cast<uint8_t>((byte & 0xF0) | digit);
        Move(1, 0);
      }
    }
  }
  PageCaretIntoView();
  PlaceCaret();
}

void HexEditLogic::OnKeyDown(HexKey key, bool shift, bool ctrl) {
  if (!InputAllowed()) return;
  switch (key) {
    case HexKey::Tab:
      // From the address or character mode Tab goes to the hex high nibble. From either hex mode
      // it goes to the character column.
      mode_ = mode_ <= 1 ? 2 : 1;
      PlaceCaret();
      return;
    case HexKey::Backspace:
      ClearSelection();
      Move(-1, 0);
      PlaceCaret();
      return;
    case HexKey::PageUp:
    case HexKey::PageDown:
      // The anchor is taken before scrolling, so Shift+paging extends from the old caret.
      if (shift && !HasSelection()) selAnchor_ = caret_;
      if (key == HexKey::PageUp)
        ScrollPageUp();
      else
        ScrollPageDown();
      if (shift) selEnd_ = caret_;
      PlaceCaret();
      return;
    default:
      break;
  }

  if (shift) {
    if (!HasSelection()) selAnchor_ = caret_;
  } else {
    ClearSelection();
  }
  switch (key) {
    case HexKey::Left:
      Move(-1, 0);
      break;
    case HexKey::Right:
      Move(1, 0);
      break;
    case HexKey::Up:
      Move(0, -1);
      break;
    case HexKey::Down:
      Move(0, 1);
      break;
    case HexKey::Home:
      if (ctrl) {
        top_ = 0;
        caret_ = 0;
      } else {
        // Home moves to the row's first byte: with 16 bytes per row, caret 37 goes to 32.
        caret_ -= caret_ % bytesPerRow_;
      }
      break;
    case HexKey::End:
      // Empty data has no last byte: the caret stays on 0.
      if (length_ == 0) break;
      if (ctrl) {
        caret_ = length_ - 1;
        ScrollToEnd(shift);
      } else {
        // End moves to the row's last byte, capped at the last data byte. Caret 37 with 16 per row
        // goes to 47, or to 39 if the length is 40.
        caret_ = std::min(caret_ - caret_ % bytesPerRow_ + bytesPerRow_ - 1, length_ - 1);
      }
      break;
    default:
      break;
  }
  if (shift) {
    // In the hex modes, Right or Down while selecting includes the byte under the caret. The
    // selection end is then one past it, capped at the length.
    const bool includesCaretByte = (key == HexKey::Right || key == HexKey::Down) && mode_ >= 2;
    selEnd_ = std::min(caret_ + (includesCaretByte ? 1 : 0), length_);
  }
  PlaceCaret();
}

}  // namespace kv::ui
