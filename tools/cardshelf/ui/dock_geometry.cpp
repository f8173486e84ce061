// Docking dialog bar geometry: insets, sizing edge, layouts and edge dragging.
#include "ui/dock_geometry.h"

#include <algorithm>

namespace kv::ui {

// Any id other than the four dock bar ids maps to None.
DockSide DockSideOfBarId(unsigned id) {
  switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
      return DockSide::Top;
    case AFX_IDW_DOCKBAR_BOTTOM:
      return DockSide::Bottom;
    case AFX_IDW_DOCKBAR_LEFT:
      return DockSide::Left;
    case AFX_IDW_DOCKBAR_RIGHT:
      return DockSide::Right;
    default:
      return DockSide::None;
  }
}

bool IsHorizontalSide(DockSide side) { return side == DockSide::Top || side == DockSide::Bottom; }

// A docked bar gains the sizing edge and one side border across its docking direction. For
// example, a 180 x 300 dialog with edgeThickness 4 and sideBorder 2 gives a horizontal height of
// 306 and a vertical width of 186.
void CoolBarGeometry::InitFromDialog(Size dialog) {
  floatingSize = dialog;
  verticalSize = dialog;
  horizontalSize = dialog;
  horizontalSize.cy += edgeThickness + sideBorder;
  verticalSize.cx += edgeThickness + sideBorder;
}

// The four values are the left, top, right and bottom insets. edgeThickness always lies on the
// side away from the dock edge, which is where SizingEdge puts the strip.
Rect CoolBarGeometry::ClientInsets(DockSide side) const {
  switch (side) {
    case DockSide::Top:
      return {leadingBorder, sideBorder, sideBorder, edgeThickness};
    case DockSide::Bottom:
      return {leadingBorder, edgeThickness, sideBorder, sideBorder};
    case DockSide::Left:
      return {sideBorder, leadingBorder, edgeThickness, sideBorder};
    case DockSide::Right:
      return {edgeThickness, leadingBorder, sideBorder, sideBorder};
    case DockSide::None:
      break;
  }
  return {0, 0, 0, 0};
}

// For example, docked Left in a 186 x 300 window with edgeThickness 4, the strip is {182, 0, 186,
// 300}.
Rect CoolBarGeometry::SizingEdge(DockSide side, Size w) const {
  switch (side) {
    case DockSide::Top:
      return {0, w.cy - edgeThickness, w.cx, w.cy};
    case DockSide::Bottom:
      return {0, 0, w.cx, edgeThickness};
    case DockSide::Left:
      return {w.cx - edgeThickness, 0, w.cx, w.cy};
    case DockSide::Right:
      return {0, 0, edgeThickness, w.cy};
    case DockSide::None:
      break;
  }
  return {};
}

// Every border is switched on first, and then the one on the sizing edge's side is dropped.
unsigned CoolBarGeometry::BorderStyle(DockSide side, unsigned barStyle) const {
  const unsigned style = barStyle | CBRS_BORDER_ANY;
  switch (side) {
    case DockSide::Top:
      return style & ~CBRS_BORDER_BOTTOM;
    case DockSide::Bottom:
      return style & ~CBRS_BORDER_TOP;
    case DockSide::Left:
      return style & ~CBRS_BORDER_RIGHT;
    case DockSide::Right:
      return style & ~CBRS_BORDER_LEFT;
    case DockSide::None:
      break;
  }
  return style;
}

Point CoolBarGeometry::ClientToWindow(DockSide side, Point p) const {
  const Rect insets = ClientInsets(side);
  return {p.x + insets.left, p.y + insets.top};
}

// Stretched bars ask for 32767 along the dock edge; otherwise they take the dock bar's length plus
// 4. The floating size ignores both.
Size CoolBarGeometry::CalcFixedLayout(DockSide side, bool stretch, Size topDockBar, Size leftDockBar) const {
  const int width = stretch ? 32767 : topDockBar.cx + 4;
  const int height = stretch ? 32767 : leftDockBar.cy + 4;
  if (side == DockSide::None) return floatingSize;
  if (IsHorizontalSide(side)) return {width, horizontalSize.cy};
  return {verticalSize.cx, height};
}

// The left and right bands are tested first, so corners go to Left or Right. For example, with a
// site of (0, 0, 800, 600) and a band of 20, (10, 10) gives Left and (400, 300) gives None.
DockSide DockSideForDrop(Point p, Rect site, int band) {
  if (!site.Contains(p)) return DockSide::None;
  if (p.x < site.left + band) return DockSide::Left;
  if (p.x >= site.right - band) return DockSide::Right;
  if (p.y < site.top + band) return DockSide::Top;
  if (p.y >= site.bottom - band) return DockSide::Bottom;
  return DockSide::None;
}

// Calls with no side or an empty edge leave any drag in progress untouched.
void EdgeDrag::Begin(DockSide side, Rect sizingEdge) {
  if (side == DockSide::None || sizingEdge.IsEmpty()) return;
  side_ = side;
  start_ = sizingEdge.Center();
  tracker_ = sizingEdge;
  if (!IsHorizontalSide(side)) tracker_.bottom -= 4;
  tracking_ = true;
}

// The tracker moves only across the edge, so that its centre meets the pointer on that axis. The
// result is true only when it actually moved.
bool EdgeDrag::MoveTo(Point p) {
  if (!tracking_) return false;
  const Point c = tracker_.Center();
  if (IsHorizontalSide(side_)) {
    if (p.y == c.y) return false;
    tracker_ = tracker_.Offset(0, p.y - c.y);
  } else {
    if (p.x == c.x) return false;
    tracker_ = tracker_.Offset(p.x - c.x, 0);
  }
  return true;
}

// The size grows by how far the edge's centre moved toward the dock site. Cancelled or idle drags
// return the stored size unchanged.
int EdgeDrag::End(bool accept, CoolBarGeometry& g, Size dockSite) {
  const bool horizontal = IsHorizontalSide(side_);
  int size = horizontal ? g.horizontalSize.cy : g.verticalSize.cx;
  if (!tracking_) return size;
  tracking_ = false;
  if (!accept) return size;
  const int maximum = size + (horizontal ? dockSite.cy : dockSite.cx);
  const int minimum = horizontal ? g.minDockedSize.cy : g.minDockedSize.cx;
  const Point c = tracker_.Center();
  switch (side_) {
    case DockSide::Top:
      size += c.y - start_.y;
      break;
    case DockSide::Left:
      size += c.x - start_.x;
      break;
    case DockSide::Right:
      size += start_.x - c.x;
      break;
    case DockSide::Bottom:
      size += start_.y - c.y;
      break;
    case DockSide::None:
      break;
  }
  // For example, docked Left with verticalSize.cx 186, a start x of 184, an end centre x of 234
  // and a dockSite.cx of 500: size = 236, within [minimum, 686], and it is stored back.
  size = std::max(minimum, std::min(maximum, size));
  (horizontal ? g.horizontalSize.cy : g.verticalSize.cx) = size;
  return size;
}

}  // namespace kv::ui
