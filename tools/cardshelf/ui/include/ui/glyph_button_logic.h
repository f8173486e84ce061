// The glyph button's style word and its click and hover tracking, without a window.
// CGlyphButton (draw.h) paints the button and runs the mouse loop over this state.
#pragma once

#include <vector>

#include "ui/geometry.h"

namespace kv::ui {

// Glyphs (bits 0-7); 3, 4 and 6 draw the face only.
inline constexpr unsigned GBS_UP = 1;
inline constexpr unsigned GBS_DOWN = 2;
inline constexpr unsigned GBS_PAIR = 5;
inline constexpr unsigned GBS_ELLIPSIS = 7;
inline constexpr unsigned GBS_CROSS = 8;
inline constexpr unsigned GBS_GLYPH_MASK = 0x00FF;
inline constexpr unsigned GBS_DISABLED = 0x0100;
inline constexpr unsigned GBS_EDGE = 0x0200;       // inner edge (classic) or shadow outline (flat)
inline constexpr unsigned GBS_WINDOW_DC = 0x0400;  // drawn in window coordinates
inline constexpr unsigned GBS_FLAT = 0x0800;
inline constexpr unsigned GBS_PRESSED = 0x1000;    // the button, or the upper half of a pair
inline constexpr unsigned GBS_LOWER_PRESSED = 0x2000;
inline constexpr unsigned GBS_HOT = 0x4000;        // flat look only
inline constexpr unsigned GBS_NO_OUTLINE = 0x8000;

// The hover timer's identifier and period, and the repeat period of a held button.
inline constexpr int kGlyphHoverTimerId = 54321;
inline constexpr int kGlyphHoverPeriodMs = 300;
inline constexpr int kGlyphRepeatPeriodMs = 100;

// One horizontal line of a triangle, from x1 to x2 inclusive.
struct TriangleRow {
  int x1, x2, y;
  friend bool operator==(const TriangleRow&, const TriangleRow&) = default;
};

// The rows of a triangle whose point is at (x, y): row i runs from x - i to x + i at
// y + i, or at y - i when the point is down.
std::vector<TriangleRow> TriangleRows(int x, int y, int size, bool pointDown);

// The halves of a pair's rectangle: upper, lower.
Rect UpperHalf(Rect button);
Rect LowerHalf(Rect button);

// A click on the button, from the press to the release.
class GlyphClickTracking {
 public:
  // Starts at `p`. False (no tracking) when the mouse is already captured elsewhere or
  // the button is disabled. A pair tracks the half under the point.
  bool Begin(unsigned style, Rect button, Point p, bool captureTaken);
  // The pointer moved; true when the button changed between pressed and released.
  bool MoveTo(Point p);
  bool Pressed() const { return pressed_; }
  Rect Tracked() const { return tracked_; }
  unsigned PressedBit() const { return pressedBit_; }
  // The style to draw with now: the base style with the tracked pressed bit as it stands.
  unsigned DrawStyle(unsigned style) const;
  // Repeat ticks count only while the button is pressed; true for the lower half.
  bool IsLowerHalf() const { return pressedBit_ == GBS_LOWER_PRESSED; }
  // Ends the loop; a release over the pressed button is a click. Returns the glyph code
  // with the pressed bit of the click, or 0.
  unsigned Finish(bool released);

 private:
  unsigned glyph_ = 0;
  unsigned pressedBit_ = GBS_PRESSED;
  Rect tracked_;
  bool pressed_ = false;
};

// One hover step of a flat button: sets or clears the hot bit of `style`.
enum class HoverChange { None, Entered, Left };
HoverChange TrackHoverStep(unsigned& style, bool inside);

}  // namespace kv::ui
