// Docking dialog bar geometry: sizes from the hosted dialog, insets and sizing edges per
// side, the fixed layout, and dragging the edge with its clamping.
#include <gtest/gtest.h>

#include "ui/dock_geometry.h"

namespace kv::ui {
namespace {

// The docked sizes add 6 pixels across the bar: top and bottom docking turn the 300 height into
// 306, and left and right docking turn the 200 width into 206, while the floating size is the
// dialog's own.
TEST(DockGeometry, SizesFollowTheHostedDialog) {
  CoolBarGeometry g;
  g.InitFromDialog({200, 300});
  EXPECT_EQ(g.floatingSize, (Size{200, 300}));
  EXPECT_EQ(g.horizontalSize, (Size{200, 306}));
  EXPECT_EQ(g.verticalSize, (Size{206, 300}));
}

TEST(DockGeometry, InsetsEdgesAndBordersPerSide) {
  struct Case {
    DockSide side;
    Rect insets;
    Rect edge;  // for a 100 x 50 window
    unsigned lostBorder;
  };
  // The sizing edge is a 3-pixel strip on the side facing the client area, so Top on a 100 x 50
  // window gives rows 47 to 50. The border bit dropped is the one on that side. None gives zero
  // insets, an empty edge and every border kept.
  const Case cases[] = {
      {DockSide::Top, {4, 3, 3, 3}, {0, 47, 100, 50}, CBRS_BORDER_BOTTOM},
      {DockSide::Bottom, {4, 3, 3, 3}, {0, 0, 100, 3}, CBRS_BORDER_TOP},
      {DockSide::Left, {3, 4, 3, 3}, {97, 0, 100, 50}, CBRS_BORDER_RIGHT},
      {DockSide::Right, {3, 4, 3, 3}, {0, 0, 3, 50}, CBRS_BORDER_LEFT},
      {DockSide::None, {0, 0, 0, 0}, {}, 0},
  };
  CoolBarGeometry g;
  for (const Case& c : cases) {
    EXPECT_EQ(g.ClientInsets(c.side), c.insets) << static_cast<int>(c.side);
    EXPECT_EQ(g.SizingEdge(c.side, {100, 50}), c.edge) << static_cast<int>(c.side);
    EXPECT_EQ(g.BorderStyle(c.side, CBRS_ALIGN_LEFT), (CBRS_ALIGN_LEFT | CBRS_BORDER_ANY) & ~c.lostBorder);
  }
  // ClientToWindow shifts by the left and top insets: Bottom's 4 and 3 move (10, 10) to (14, 13),
  // and Right's 3 and 4 move it to (13, 14).
  EXPECT_EQ(g.ClientToWindow(DockSide::Bottom, {10, 10}), (Point{14, 13}));
  EXPECT_EQ(g.ClientToWindow(DockSide::Right, {10, 10}), (Point{13, 14}));
  // Only dock bar identifiers map to a side; 0 maps to None.
  EXPECT_EQ(DockSideOfBarId(AFX_IDW_DOCKBAR_LEFT), DockSide::Left);
  EXPECT_EQ(DockSideOfBarId(0), DockSide::None);
}

TEST(DockGeometry, FixedLayouts) {
  CoolBarGeometry g;
  g.InitFromDialog({200, 300});
  // Docked top, the width is the 640 reference plus 4 and the height is the docked 306. Docked
  // left, the width is the docked 206 and the height is the 400 reference plus 4.
  EXPECT_EQ(g.CalcFixedLayout(DockSide::Top, false, {640, 30}, {30, 400}), (Size{644, 306}));
  EXPECT_EQ(g.CalcFixedLayout(DockSide::Left, false, {640, 30}, {30, 400}), (Size{206, 404}));
  // With the flag set, the length along the edge becomes 32767 rather than following the
  // reference.
  EXPECT_EQ(g.CalcFixedLayout(DockSide::Right, true, {640, 30}, {30, 400}), (Size{206, 32767}));
  EXPECT_EQ(g.CalcFixedLayout(DockSide::None, false, {640, 30}, {30, 400}), (Size{200, 300}));
}

// One drag of the sizing edge, described by the dock side and the pointer offset, with the
// thickness it should leave.
struct DragCase {
  DockSide side;
  int dx, dy;       // pointer motion from the edge's centre
  int expected;     // docked size afterwards (starts at 206 wide / 306 high)
};

TEST(DockGeometry, DraggingTheEdgeResizesWithinLimits) {
  // Growth runs away from the client area, so Left +50 and Right -50 both give 256, and Bottom +40
  // shrinks 306 to 266. Results are clamped below at 32 and above at the start plus the matching
  // size passed to End: 206 + 640 wide, 306 + 480 high.
  const DragCase cases[] = {
      {DockSide::Left, 50, 0, 256},    {DockSide::Right, -50, 0, 256}, {DockSide::Left, 0, 0, 206},
      {DockSide::Left, -500, 0, 32},   {DockSide::Left, 5000, 0, 206 + 640},
      {DockSide::Top, 0, 40, 346},     {DockSide::Bottom, 0, 40, 266}, {DockSide::Top, 0, 999, 306 + 480},
      {DockSide::Left, 0, 30, 206},    // motion along the edge changes nothing
  };
  for (const DragCase& c : cases) {
    CoolBarGeometry g;
    g.InitFromDialog({200, 300});
    // The window's thickness equals the docked size, so SizingEdge places the strip as it would on
    // a real docked bar.
    const Size window = IsHorizontalSide(c.side) ? Size{800, 306} : Size{206, 480};
    const Rect edge = g.SizingEdge(c.side, window);
    EdgeDrag drag;
    drag.Begin(c.side, edge);
    ASSERT_TRUE(drag.IsTracking());
    const Point start = edge.Center();
    drag.MoveTo({start.x + c.dx, start.y + c.dy});
    // End(true, ...) returns the new thickness and also writes it into g, as the next check
    // confirms.
    EXPECT_EQ(drag.End(true, g, {640, 480}), c.expected) << static_cast<int>(c.side) << " " << c.dx << "," << c.dy;
    EXPECT_EQ(IsHorizontalSide(c.side) ? g.horizontalSize.cy : g.verticalSize.cx, c.expected);
  }
}

// A drop within 32 pixels of a site side docks there. The corner (5, 5) resolves to Left. Points
// outside the site float, and x = 800 already counts as outside.
TEST(DockGeometry, DroppedBarDocksOnTheNearestBandOrFloats) {
  const Rect site{0, 0, 800, 600};
  struct Case {
    Point p;
    DockSide side;
  };
  const Case cases[] = {
      {{10, 300}, DockSide::Left},  {{790, 300}, DockSide::Right}, {{400, 5}, DockSide::Top},
      {{400, 590}, DockSide::Bottom}, {{5, 5}, DockSide::Left},    {{400, 300}, DockSide::None},
      {{-5, 300}, DockSide::None},  {{800, 300}, DockSide::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DockSideForDrop(c.p, site, 32), c.side) << c.p.x << "," << c.p.y;
  }
}

TEST(DockGeometry, LostCaptureDiscardsTheDrag) {
  CoolBarGeometry g;
  g.InitFromDialog({200, 300});
  EdgeDrag drag;
  const Rect edge = g.SizingEdge(DockSide::Left, {206, 480});
  drag.Begin(DockSide::Left, edge);
  // The tracker for a vertical edge is 4 pixels shorter than the 480-high edge.
  EXPECT_EQ(drag.Tracker().bottom, 476);  // 4 pixels shorter when vertical
  EXPECT_TRUE(drag.MoveTo({edge.Center().x + 60, 10}));
  // End(false) discards the motion, so both the returned thickness and the stored thickness stay
  // 206.
  EXPECT_EQ(drag.End(false, g, {640, 480}), 206);
  EXPECT_EQ(g.verticalSize.cx, 206);
  EXPECT_FALSE(drag.IsTracking());
  // Begin with None starts no tracking, so the drag stays idle.
  drag.Begin(DockSide::None, edge);  // a floating bar has no edge to drag
  EXPECT_FALSE(drag.IsTracking());
}

}  // namespace
}  // namespace kv::ui
