// The geometry of the docking dialog bar without a window: its remembered sizes, the
// client area and sizing edge for each dock side, the layouts it answers the frame, and
// the arithmetic of dragging its sizing edge.
#pragma once

#include "ui/geometry.h"

namespace kv::ui {

// Bar styles of the frame's control bars.
inline constexpr unsigned CBRS_FLOATING = 0x0001;
inline constexpr unsigned CBRS_SIZE_FIXED = 0x0002;
inline constexpr unsigned CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr unsigned CBRS_BORDER_LEFT = 0x0100;
inline constexpr unsigned CBRS_BORDER_TOP = 0x0200;
inline constexpr unsigned CBRS_BORDER_RIGHT = 0x0400;
inline constexpr unsigned CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr unsigned CBRS_BORDER_ANY = 0x0F00;
inline constexpr unsigned CBRS_ALIGN_LEFT = 0x1000;
inline constexpr unsigned CBRS_ALIGN_TOP = 0x2000;
inline constexpr unsigned CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr unsigned CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr unsigned CBRS_ALIGN_ANY = 0xF000;
inline constexpr unsigned CBRS_GRIPPER = 0x00400000;
inline constexpr unsigned CBRS_ALL = 0x0040FFFF;

// Control IDs of the frame's four dock bars.
inline constexpr unsigned AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr unsigned AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr unsigned AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr unsigned AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

// Where the bar sits; None: floating, or a plain child of the frame (no dock bar).
enum class DockSide { None, Top, Bottom, Left, Right };

DockSide DockSideOfBarId(unsigned dockBarId);
bool IsHorizontalSide(DockSide side);

class CoolBarGeometry {
 public:
  Size minDockedSize{32, 32};
  Size horizontalSize{140, 140};
  Size verticalSize{140, 140};
  Size floatingSize{140, 140};
  int edgeThickness = 3;
  int leadingBorder = 4;
  int sideBorder = 3;

  // Sizes at creation from the hosted dialog's window size: floating the dialog's size,
  // docked one edge and one side border more across the bar.
  void InitFromDialog(Size dialog);

  // Client area offsets (left, top, right, bottom) inside the bar's window.
  Rect ClientInsets(DockSide side) const;
  // The sizing edge in window coordinates of a bar of the given window size (empty when
  // floating or not docked).
  Rect SizingEdge(DockSide side, Size window) const;
  // The bar style with the borders drawn on every side but the sizing edge's.
  unsigned BorderStyle(DockSide side, unsigned barStyle) const;
  Point ClientToWindow(DockSide side, Point client) const;

  // The size answered to the frame: floating the floating size; docked at the top or
  // bottom as wide as the top dock bar + 4 (or stretched) and the remembered height;
  // docked left or right the remembered width and as high as the left dock bar + 4.
  Size CalcFixedLayout(DockSide side, bool stretch, Size topDockBar, Size leftDockBar) const;

};

// Where a bar dragged by its body lands when the button is released at `p`: on the side
// of the dock site `site` whose band (`band` pixels along that edge, inside the site)
// holds the point, or floating (None) elsewhere. Left and right bands win in the corners.
DockSide DockSideForDrop(Point p, Rect site, int band);

// Dragging the sizing edge of a docked bar: a tracker follows the pointer across the bar;
// releasing stores the new size, clamped between the smallest docked size and the
// size at the start plus the dock site's extent; a lost capture discards it.
class EdgeDrag {
 public:
  // Starts at the sizing edge (window coordinates) of a bar docked on `side`.
  void Begin(DockSide side, Rect sizingEdge);
  // The pointer moved to `p` (window coordinates); true when the tracker moved.
  bool MoveTo(Point p);
  // Ends the drag; with accept, stores the new size into the geometry. Returns the size
  // that applies (the old one without accept).
  int End(bool accept, CoolBarGeometry& geometry, Size dockSite);

  bool IsTracking() const { return tracking_; }
  Rect Tracker() const { return tracker_; }
  DockSide Side() const { return side_; }

 private:
  bool tracking_ = false;
  DockSide side_ = DockSide::None;
  Point start_;
  Rect tracker_;
};

}  // namespace kv::ui
