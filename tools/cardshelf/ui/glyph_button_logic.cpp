// Glyph button geometry and tracking.
#include "ui/glyph_button_logic.h"

namespace kv::ui {

// Row i spans x - i to x + i. It lies i rows above y when pointing down and i rows below y
// otherwise, so the tip is always at (x, y).
std::vector<TriangleRow> TriangleRows(int x, int y, int size, bool pointDown) {
  std::vector<TriangleRow> rows;
  for (int i = 0; i < size; ++i) rows.push_back({x - i, x + i, pointDown ? y - i : y + i});
  return rows;
}

// Both halves split at top + Height() / 2, so the upper half's bottom is the lower half's top.
Rect UpperHalf(Rect b) { return {b.left, b.top, b.right, b.top + b.Height() / 2}; }
Rect LowerHalf(Rect b) { return {b.left, b.top + b.Height() / 2, b.right, b.bottom}; }

// Refuses when another widget holds the capture or the button is disabled. For a pair, the half
// under p is tracked; a point in neither half tracks the upper half, unpressed.
bool GlyphClickTracking::Begin(unsigned style, Rect button, Point p, bool captureTaken) {
  pressed_ = false;
  if (captureTaken || (style & GBS_DISABLED)) return false;
  glyph_ = style & GBS_GLYPH_MASK;
  tracked_ = button;
  pressedBit_ = GBS_PRESSED;
  if (glyph_ == GBS_PAIR) {
    const Rect lower = LowerHalf(button);
    if (lower.Contains(p)) {
      tracked_ = lower;
      pressedBit_ = GBS_LOWER_PRESSED;
    } else {
      tracked_ = UpperHalf(button);
    }
  }
  pressed_ = tracked_.Contains(p);
  return true;
}

bool GlyphClickTracking::MoveTo(Point p) {
  const bool inside = tracked_.Contains(p);
  // Returns true only when the pointer crosses the tracked edge, so the caller redraws once per
  // crossing.
  if (inside == pressed_) return false;
  pressed_ = inside;
  return true;
}

unsigned GlyphClickTracking::DrawStyle(unsigned style) const {
  style &= ~(GBS_PRESSED | GBS_LOWER_PRESSED);
  return pressed_ ? style | pressedBit_ : style;
}

unsigned GlyphClickTracking::Finish(bool released) {
  // A click needs a release while inside. The pressed bit in the result tells which half of a pair
  // was clicked.
  const bool click = released && pressed_;
  pressed_ = false;
  return click ? glyph_ | pressedBit_ : 0;
}

HoverChange TrackHoverStep(unsigned& style, bool inside) {
  // Returns Entered or Left only when the hot bit actually changes, and updates style to match.
  const bool hot = (style & GBS_HOT) != 0;
  if (!hot && inside) {
    style |= GBS_HOT;
    return HoverChange::Entered;
  }
  if (hot && !inside) {
    style &= ~GBS_HOT;
    return HoverChange::Left;
  }
  return HoverChange::None;
}

}  // namespace kv::ui
