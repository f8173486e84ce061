// The hex editor's data, options, selection, caret placement and layout.
#include "ui/hex_edit_logic.h"

#include <algorithm>

namespace kv::ui {

// The fixed-buffer build allocates its whole buffer up front and counts as holding data of length
// 0. SetDataLength later chooses how much of that buffer is live.
HexEditLogic::HexEditLogic(HexEditBuild build, HexClipboardPort* clipboard)
    : policy_(PolicyFor(build)), clipboard_(clipboard) {
  if (policy_.fixedBuffer) {
    data_.assign(static_cast<size_t>(policy_.fixedBufferSize), 0);
    hasData_ = true;
    length_ = 0;
  }
}

int HexEditLogic::SetData(const uint8_t* data, int length) {
  // Returns 1 on rejected input and 0 on success. A null pointer is accepted only with length 0.
  if (length < 0 || (data == nullptr && length > 0)) return 1;
  if (policy_.setDataIgnoresEmpty && length == 0) return 1;
  if (policy_.fixedBuffer) {
    // The fixed buffer keeps its size. Only the front `length` bytes are replaced, and bytes past
    // them keep their earlier contents.
    if (length > policy_.maxLength) return 1;
    std::copy_n(data, length, data_.begin());
  } else {
    data_.assign(data, data + length);
  }
  hasData_ = true;
  length_ = length;
  ResetView();
  return 0;
}

int HexEditLogic::SetDataLength(int length) {
  // Only the fixed-buffer build can change the length without new data. Bytes that come inside the
  // new length show whatever the buffer already held.
  if (!policy_.fixedBuffer || length < 0 || length > policy_.maxLength) return 1;
  length_ = length;
  ResetView();
  return 0;
}

void HexEditLogic::ResetView() {
  ClearSelection();
  caret_ = 0;
  // New data starts at the first byte, in hex high-nibble mode, scrolled to the top.
  mode_ = 2;
  top_ = 0;
  layoutPending_ = true;
  caretShown_ = false;  // the layout places it again
}

int HexEditLogic::GetData(uint8_t* buffer, int capacity) const {
  if (!hasData_) return 0;
  // Copies at most capacity bytes but always returns the full length, so a first call can size the
  // caller's buffer. It returns 0 before any data is set.
  if (buffer != nullptr && capacity > 0) std::copy_n(data_.begin(), std::min(capacity, length_), buffer);
  return length_;
}

std::span<const uint8_t> HexEditLogic::Bytes() const {
  return {data_.data(), hasData_ ? static_cast<size_t>(length_) : 0u};
}

void HexEditLogic::SetOptions(bool showAddress, bool showHex, bool showChars, bool wideAddress) {
  showAddress_ = showAddress;
  showHex_ = showHex;
  showChars_ = showChars;
  wideAddress_ = wideAddress;
  layoutPending_ = true;
}

void HexEditLogic::SetBytesPerRow(int count) {
  if (count < 1 || count > 65536) return;
  bytesPerRow_ = count;
  // Example: with a top of 40 and a new row length of 16, the top becomes 32.
  top_ -= top_ % bytesPerRow_;  // rows keep starting on a multiple of the row length
  layoutPending_ = true;
}

void HexEditLogic::SetSel(int anchor, int end) {
  selAnchor_ = anchor;
  selEnd_ = end;
  PlaceCaret();
}

std::pair<int, int> HexEditLogic::SelectionRange() const {
  if (!HasSelection()) return {0, 0};
  const int limit = hasData_ ? length_ : 0;
  // Clamping keeps the range inside the data whichever way it was dragged: anchor 20, end 5 and
  // length 10 give {5, 10}.
  const int lower = std::clamp(std::min(selAnchor_, selEnd_), 0, limit);
  const int higher = std::clamp(std::max(selAnchor_, selEnd_), 0, limit);
  return {lower, higher};
}

void HexEditLogic::SetInsertedRange(int start, int end) {
  if (!policy_.hasInsertedRange) return;
  insertedStart_ = start;
  insertedEnd_ = end;
}

void HexEditLogic::ScrollIntoView(int offset) {
  if (offset >= top_ && offset < top_ + PageBytes()) return;
  // An offset off the page scrolls so its row sits a third of the way down. With offset 800, 16
  // per row and 30 lines, top becomes (50-10)*16=640, floored at 0.
  top_ = std::max(0, (offset / bytesPerRow_ - linesPerPage_ / 3) * bytesPerRow_);
  PlaceCaret();
}

HexScrollBar HexEditLogic::ScrollBar() const {
  // Scroll positions count rows, not bytes.
  return {0, scrollMaximum_, linesPerPage_, top_ / bytesPerRow_};
}

void HexEditLogic::SetClientSize(int width, int height) {
  clientWidth_ = std::max(0, width);
  clientHeight_ = std::max(0, height);
}

void HexEditLogic::Measure(const HexFontMetrics& metrics) {
  charWidth_ = std::max(0, metrics.charWidth);
  charHeight_ = std::max(0, metrics.charHeight);
  // Leaves one character width after the four- or eight-digit address that the paint writes.
  hexX_ = showAddress_ ? charWidth_ * (wideAddress_ ? 9 : 5) : 0;
  // Each byte takes three cells in the hex column: two digits and a space.
  charX_ = hexX_ + (showHex_ ? bytesPerRow_ * 3 * charWidth_ : 0);
}

void HexEditLogic::Layout() {
  linesPerPage_ = charHeight_ > 0 ? clientHeight_ / charHeight_ : 0;
  fitsWithPartialRow_ = false;
  if (length_ < PageBytes()) {
    // All data fits: the page shrinks to the rows there are.
    linesPerPage_ = (length_ + bytesPerRow_ / 2) / bytesPerRow_;
    if (length_ % bytesPerRow_ != 0) {
      ++linesPerPage_;
      fitsWithPartialRow_ = true;
    }
  }
  layoutPending_ = false;
  if (!HasSelection()) PlaceCaret();  // as a gained focus places it
  // The scroll maximum counts whole rows of data plus the build's extra.
  scrollMaximum_ = length_ / bytesPerRow_ + policy_.scrollRangeExtra;
}

HexCaret HexEditLogic::CaretGeometry() const {
  HexCaret c{false, 0, 0, charWidth_, charHeight_};
  const int column = caret_ % bytesPerRow_;
  switch (mode_) {
    case 0:
      c.x = 0;
      if (showAddress_) c.width = AddressDigits() * charWidth_;
      break;
    case 1:
      c.x = charX_ + column * charWidth_;
      break;
    default:
      // The hex caret sits on the high digit, or one cell to the right for the low digit in mode
      // 3.
      c.x = hexX_ + 3 * column * charWidth_ + (mode_ == 3 ? charWidth_ : 0);
      break;
  }
  // A caret above the page gets row -1, which makes it invisible.
  const int row = caret_ >= top_ ? (caret_ - top_) / bytesPerRow_ : -1;
  c.y = row * charHeight_;
  c.visible = row >= 0 && row < linesPerPage_ && c.x < clientWidth_ && c.y < clientHeight_ && charWidth_ > 0;
  return c;
}

// Records whether the caret may be shown. Caret() checks focus again when it is queried.
void HexEditLogic::PlaceCaret() { caretShown_ = focused_ && CaretGeometry().visible; }

HexCaret HexEditLogic::Caret() const {
  HexCaret c = CaretGeometry();
  c.visible = c.visible && caretShown_ && focused_;
  return c;
}

void HexEditLogic::OnFocusIn() {
  focused_ = true;
  // While a layout is pending the caret's position is unknown, so it stays hidden until Layout
  // places it.
  if (!HasSelection() && !layoutPending_)
    PlaceCaret();
  else
    caretShown_ = false;
}

void HexEditLogic::OnFocusOut() {
  focused_ = false;
  caretShown_ = false;
}

}  // namespace kv::ui
