// Glyph buttons: triangle rows and click and hover tracking.
#include <gtest/gtest.h>

#include "ui/glyph_button_logic.h"

namespace kv::ui {
namespace {

TEST(GlyphButtonLogic, TrianglesHaveTheirPointAtTheGivenPoint) {
  // Each row is {left, right, y}. With false, rows grow downward from the apex and widen by one
  // per side. With true, they grow upward. A height of 0 gives no rows.
  EXPECT_EQ(TriangleRows(10, 5, 3, false), (std::vector<TriangleRow>{{10, 10, 5}, {9, 11, 6}, {8, 12, 7}}));
  EXPECT_EQ(TriangleRows(10, 5, 2, true), (std::vector<TriangleRow>{{10, 10, 5}, {9, 11, 4}}));
  EXPECT_TRUE(TriangleRows(0, 0, 0, false).empty());
}

TEST(GlyphButtonLogic, ClickIsAReleaseOverThePressedButton) {
  GlyphClickTracking t;
  const Rect button{0, 0, 20, 20};
  // Begin refuses a disabled button, and it also refuses when its last argument is true.
  ASSERT_TRUE(t.Begin(GBS_UP, button, {5, 5}, false));
  EXPECT_TRUE(t.Pressed());
  EXPECT_EQ(t.DrawStyle(GBS_UP | GBS_FLAT), GBS_UP | GBS_FLAT | GBS_PRESSED);
  // MoveTo returns true only when the pressed look changes, so a second move outside returns
  // false.
  EXPECT_TRUE(t.MoveTo({30, 5}));  // out: drawn released
  EXPECT_FALSE(t.MoveTo({31, 5}));
  EXPECT_EQ(t.DrawStyle(GBS_UP | GBS_PRESSED), GBS_UP);
  EXPECT_TRUE(t.MoveTo({5, 5}));
  // Finishing over the button returns the style with GBS_PRESSED added.
  EXPECT_EQ(t.Finish(true), GBS_UP | GBS_PRESSED);

  ASSERT_TRUE(t.Begin(GBS_CROSS, button, {5, 5}, false));
  t.MoveTo({30, 30});
  EXPECT_EQ(t.Finish(true), 0u);  // released outside
  ASSERT_TRUE(t.Begin(GBS_CROSS, button, {5, 5}, false));
  // Finishing with false cancels the tracking regardless of the pointer position.
  EXPECT_EQ(t.Finish(false), 0u);  // Escape or a lost capture

  EXPECT_FALSE(t.Begin(GBS_UP | GBS_DISABLED, button, {5, 5}, false));
  EXPECT_FALSE(t.Begin(GBS_UP, button, {5, 5}, true));
}

TEST(GlyphButtonLogic, PairTracksTheHalfUnderThePoint) {
  GlyphClickTracking t;
  const Rect pair{0, 0, 16, 20};
  // The pair is split at y 10, so a press at y 15 tracks the lower half from 10 to 20.
  ASSERT_TRUE(t.Begin(GBS_PAIR, pair, {4, 15}, false));
  EXPECT_EQ(t.Tracked(), (Rect{0, 10, 16, 20}));
  EXPECT_TRUE(t.IsLowerHalf());
  EXPECT_TRUE(t.MoveTo({4, 5}));  // into the upper half: the lower one is released
  EXPECT_FALSE(t.Pressed());
  t.MoveTo({4, 12});
  // A click on the lower half reports GBS_LOWER_PRESSED, and a click on the upper half reports
  // GBS_PRESSED.
  EXPECT_EQ(t.Finish(true), GBS_PAIR | GBS_LOWER_PRESSED);
  ASSERT_TRUE(t.Begin(GBS_PAIR, pair, {4, 2}, false));
  EXPECT_EQ(t.Finish(true), GBS_PAIR | GBS_PRESSED);
}

TEST(GlyphButtonLogic, HoverSetsAndClearsTheHotBit) {
  unsigned style = GBS_FLAT | GBS_DOWN;
  // Only transitions are reported, and leaving clears exactly the hot bit that entering set.
  EXPECT_EQ(TrackHoverStep(style, false), HoverChange::None);
  EXPECT_EQ(TrackHoverStep(style, true), HoverChange::Entered);
  EXPECT_TRUE(style & GBS_HOT);
  EXPECT_EQ(TrackHoverStep(style, true), HoverChange::None);
  EXPECT_EQ(TrackHoverStep(style, false), HoverChange::Left);
  EXPECT_EQ(style, GBS_FLAT | GBS_DOWN);
}

}  // namespace
}  // namespace kv::ui
