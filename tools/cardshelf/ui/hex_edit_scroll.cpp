// Caret moves and the vertical view: the scroll bar's requests, paging, the wheel.
#include <algorithm>

#include "ui/hex_edit_logic.h"

namespace kv::ui {

namespace {
// The wheel never moves the first shown byte past this offset, however long the data.
constexpr int kWheelTopLimit = 400;
constexpr int kWheelDelta = 120;
}  // namespace

void HexEditLogic::Move(int dx, int dy) {
  if (mode_ == 0) return;
  int caret = caret_;
  int mode = mode_;
  if (mode == 1) {
    caret += dx;
  } else if (mode == 2) {
    if (dx == 1) {
      mode = 3;
    } else if (dx == -1 && caret > 0) {
      mode = 3;
      --caret;
    }
  } else {  // mode 3
    if (dx == -1) {
      mode = 2;
    } else if (dx == 1 && caret < length_ - 1) {
      mode = 2;
      ++caret;
    }
  }
  caret += dy * bytesPerRow_;
  if (caret < 0) caret = 0;
  if (caret >= length_) return;  // past the data: the whole move is undone
  caret_ = caret;
  mode_ = mode;
  if (caret_ < top_)
    ScrollLineUp();
  else if (caret_ >= top_ + PageBytes())
    top_ += bytesPerRow_;
  PlaceCaret();
}

void HexEditLogic::ScrollLineUp() {
  if (top_ > 0) top_ = std::max(0, top_ - bytesPerRow_);
}

void HexEditLogic::ScrollLineDown() {
  if (top_ < length_ - PageBytes()) top_ += bytesPerRow_;
}

void HexEditLogic::ScrollPageUp() { top_ = std::max(0, top_ - PageBytes()); }

void HexEditLogic::ScrollPageDown() {
  // The last page starts so that the last (possibly partial) row is the page's last row.
  const int lastPageTop = length_ - PageBytes() + bytesPerRow_ - length_ % bytesPerRow_;
  if (top_ < lastPageTop) top_ = std::min(top_ + PageBytes(), lastPageTop);
}

void HexEditLogic::ScrollToEnd(bool shift) {
  if (!shift && fitsWithPartialRow_)
    top_ = 0;
  else
    top_ = ((length_ + bytesPerRow_ / 2) / bytesPerRow_ - linesPerPage_) * bytesPerRow_;
  top_ = std::max(0, top_);  // data shorter than a page starts at the top
}

void HexEditLogic::PageCaretIntoView() {
  const int page = std::max(1, linesPerPage_) * bytesPerRow_;
  while (caret_ < top_) top_ -= page;
  top_ = std::max(0, top_);
  while (caret_ >= top_ + page) top_ += page;
}

void HexEditLogic::OnVScroll(HexScroll action, int thumbPosition) {
  if (!InputAllowed()) return;
  switch (action) {
    case HexScroll::LineUp:
      ScrollLineUp();
      break;
    case HexScroll::LineDown:
      ScrollLineDown();
      break;
    case HexScroll::PageUp:
      ScrollPageUp();
      break;
    case HexScroll::PageDown:
      ScrollPageDown();
      break;
    case HexScroll::Thumb:
      top_ = std::clamp(thumbPosition, 0, std::max(0, scrollMaximum_)) * bytesPerRow_;
      break;
    case HexScroll::Other:
      break;
  }
  PlaceCaret();
}

void HexEditLogic::OnWheel(int delta) {
  if (!InputAllowed()) return;
  const long long top = top_ + static_cast<long long>(delta / -kWheelDelta) * 2 * bytesPerRow_;
  if (top < 0 || top > kWheelTopLimit) return;
  top_ = static_cast<int>(top);
  PlaceCaret();
}

}  // namespace kv::ui
