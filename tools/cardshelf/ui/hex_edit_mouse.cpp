// The mouse: mapping the pointer to a byte and edit mode, presses, drag selection and
// the right-button press that precedes the context menu.
#include <algorithm>

#include "ui/hex_edit_logic.h"

namespace kv::ui {

HexEditLogic::Hit HexEditLogic::HitTest(int x, int y) const {
  Hit hit;
  if (!hasData_ || charWidth_ <= 0 || charHeight_ <= 0 || x < 0 || y < 0) return hit;
  int row, column;
  if (policy_.nudgedMouseMapping) {
    row = (y - charHeight_ / 10) / charHeight_;
    column = (x + charWidth_ / 10) / charWidth_;
  } else {
    row = (y - 1) / charHeight_;
    column = (x - 1) / charWidth_;
  }
  if (row < 0 || row >= linesPerPage_) return hit;  // below the last shown row
  const int rowStart = top_ + row * bytesPerRow_;
  if (rowStart >= length_) return hit;  // below the last row of data

  const int hexColumn = hexX_ / charWidth_;
  const int charColumn = charX_ / charWidth_;
  const int hexEnd = hexColumn + (showHex_ ? 3 * bytesPerRow_ : 0);
  const int charEnd = charColumn + (showChars_ ? bytesPerRow_ : 0);
  if (showAddress_ && column < hexColumn) {
    hit = {HitKind::Address, rowStart, 0};
  } else if (showHex_ && column >= hexColumn && column < hexEnd) {
    const int offset = rowStart + (column - hexColumn) / 3;
    if (offset < length_) hit = {HitKind::Hex, offset, (column - hexColumn) % 3 == 0 ? 2 : 3};
  } else if (showChars_ && column >= charColumn && column < charEnd) {
    // Past the last character of a short last row: the position just past the data,
    // which only a drag uses.
    hit = {HitKind::Char, std::min(rowStart + column - charColumn, length_), 1};
  } else if (column >= std::max(hexEnd, charEnd)) {
    hit = {HitKind::RightOfChars, 0, 0};
  }
  return hit;
}

int HexEditLogic::SelectionEndAt(int offset) const {
  return std::min(offset + (mode_ >= 2 ? 1 : 0), length_);
}

bool HexEditLogic::PressAt(int x, int y, bool shift) {
  Hit hit = HitTest(x, y);
  if (policy_.mouseAvoidsAddressMode) {
    if (hit.kind == HitKind::Address) hit.mode = 2;
    if (hit.kind == HitKind::RightOfChars && mode_ == 0) {
      mode_ = 2;
      PlaceCaret();
    }
  }
  if (hit.kind == HitKind::None || hit.kind == HitKind::RightOfChars || hit.offset >= length_) return false;
  const int before = caret_;
  caret_ = hit.offset;
  mode_ = hit.mode;
  if (shift) {
    SetSel(before, SelectionEndAt(caret_));
    return false;
  }
  ClearSelection();
  PlaceCaret();
  return true;
}

bool HexEditLogic::OnLeftPress(int x, int y, bool shift) {
  if (!InputAllowed()) return false;
  return PressAt(x, y, shift);
}

void HexEditLogic::OnDragStart() {
  if (!InputAllowed()) return;
  SetSel(caret_, caret_);
}

void HexEditLogic::OnMouseMove(int x, int y) {
  if (!InputAllowed() || !HasSelection()) return;
  if (y < 0) {
    ScrollLineUp();
  } else if (y >= clientHeight_) {
    ScrollLineDown();
  } else {
    const Hit hit = HitTest(x, y);
    if (hit.kind == HitKind::Address || hit.kind == HitKind::Hex || hit.kind == HitKind::Char)
      selEnd_ = SelectionEndAt(hit.offset);
  }
  PlaceCaret();
}

bool HexEditLogic::OnRightPress(int x, int y, bool shift) {
  if (!InputAllowed()) return false;
  if (!policy_.rightPressMovesCaret) return true;
  const Hit hit = HitTest(x, y);
  if ((hit.kind == HitKind::Hex || hit.kind == HitKind::Char) && hit.offset < length_) {
    const auto [lower, higher] = SelectionRange();
    if (!HasSelection() || hit.offset < lower || hit.offset >= higher) {
      ClearSelection();
      caret_ = hit.offset;
      mode_ = hit.mode;
      PlaceCaret();
    }
    return true;
  }
  PressAt(x, y, shift);  // outside the data columns: a left press there, no menu
  return false;
}

}  // namespace kv::ui
