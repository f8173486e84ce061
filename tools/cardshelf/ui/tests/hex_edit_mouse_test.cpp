// The mouse on the hex editor: where a press lands, Shift presses, drag selections in
// both directions and the view scrolling under a drag.
#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

TEST(HexEditMouse, PressesMapToByteAndMode) {
  Editor e(HexEditBuild::Cardshelf, 20);  // rows 0-7, 8-15, 16-19
  // Coordinates come from the laid-out e, but each press runs on a fresh editor so no earlier
  // press moves the caret; the blank after a byte counts as its low digit, and a press in the
  // address column takes the row's first byte in mode 0.
  struct Case {
    const char* where;
    int x, y;
    int wantOffset, wantMode;
  } cases[] = {
      {"high digit", e.HexX(10, 0), e.RowY(10), 10, 2},
      {"low digit", e.HexX(10, 1), e.RowY(10), 10, 3},
      {"blank after", e.HexX(10, 2), e.RowY(10), 10, 3},
      {"character", e.CharX(19), e.RowY(19), 19, 1},
      {"address", 20, e.RowY(12), 8, 0},
      {"first pixel", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Editor fresh(HexEditBuild::Cardshelf, 20);
    EXPECT_TRUE(fresh.logic.OnLeftPress(c.x, c.y, false)) << c.where;
    EXPECT_EQ(fresh.logic.CaretOffset(), c.wantOffset) << c.where;
    EXPECT_EQ(fresh.logic.Mode(), c.wantMode) << c.where;
  }
}

TEST(HexEditMouse, PressesOffTheDataChangeNothing) {
  Editor e(HexEditBuild::Cardshelf, 20);
  e.logic.OnKeyDown(HexKey::Right, false, false);
  e.logic.OnKeyDown(HexKey::Right, true, false);  // caret 1 in mode 2, selection (0, 2)
  // Each point is off the data: past byte 19 in the short last row, beyond the eighth character,
  // or at y = 68, below the 64-pixel client; every press returns false with or without Shift.
  struct Case {
    const char* where;
    int x, y;
  } cases[] = {
      {"hex after a short last row", e.HexX(21), e.RowY(21)},
      {"character just past the data", e.CharX(20), e.RowY(20)},
      {"below the last data row", e.HexX(0), e.RowY(24)},
      {"right of the character column", e.CharX(7) + 3 * kCharWidth, e.RowY(0)},
      {"below the shown rows", e.HexX(0), 4 * kCharHeight + 4},
  };
  for (const Case& c : cases) {
    for (bool shift : {false, true}) {
      EXPECT_FALSE(e.logic.OnLeftPress(c.x, c.y, shift)) << c.where;
      EXPECT_EQ(e.logic.CaretOffset(), 1) << c.where;
      EXPECT_EQ(e.logic.Mode(), 2) << c.where;
      EXPECT_EQ(e.logic.GetSel(), std::make_pair(0, 2)) << c.where;
    }
  }
}

TEST(HexEditMouse, ShiftPressSelectsFromTheCaretAndPlainPressClears) {
  Editor e;
  e.logic.OnKeyDown(HexKey::Down, false, false);  // caret 8, mode 2
  // A Shift press returns false even on a byte; it anchors at the old caret, 8, and in the hex
  // column ends past the pressed byte.
  EXPECT_FALSE(e.logic.OnLeftPress(e.HexX(21), e.RowY(21), true));
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(8, 22));  // the pressed byte is included in mode 2
  EXPECT_EQ(e.logic.CaretOffset(), 21);
  // The anchor moves to the caret the last press left, 21.
  EXPECT_FALSE(e.logic.OnLeftPress(e.CharX(4), e.RowY(4), true));
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(21, 4));  // mode 1: up to the byte, excluded
  EXPECT_TRUE(e.logic.OnLeftPress(e.HexX(5), e.RowY(5), false));
  EXPECT_FALSE(e.logic.HasSelection());
}

TEST(HexEditMouse, DragsSelectForwardAndBackwardInMode2) {
  struct Case {
    // Forward the end is one past the target, copying 3 to 9; backward the anchor 9 becomes the
    // excluded upper end and the end is 3 + 1, copying 4 to 8.
    int from, to;
    std::vector<uint8_t> copied;
  } cases[] = {
      {3, 9, Bytes({3, 4, 5, 6, 7, 8, 9})},
      {9, 3, Bytes({4, 5, 6, 7, 8})},  // anchor 9, end 3 + 1
  };
  for (const Case& c : cases) {
    Editor e;
    ASSERT_TRUE(e.logic.OnLeftPress(e.HexX(c.from), e.RowY(c.from), false));
    e.logic.OnDragStart();
    // The first point, 20 pixels left of the target, shows that only the last move sets the end.
    e.logic.OnMouseMove(e.HexX(c.to) - 20, e.RowY(c.to));  // passes over other bytes
    e.logic.OnMouseMove(e.HexX(c.to), e.RowY(c.to));
    EXPECT_EQ(e.logic.Mode(), 2);
    EXPECT_EQ(e.logic.CaretOffset(), c.from);
    e.logic.Copy();
    ASSERT_TRUE(e.clipboard.held.binary);
    EXPECT_EQ(*e.clipboard.held.binary, c.copied) << c.from << " to " << c.to;
  }
}

TEST(HexEditMouse, DragIntoThePartialLastRowSelectsToTheEnd) {
  for (bool fromHex : {false, true}) {
    Editor e(HexEditBuild::Cardshelf, 20);
    const int x = fromHex ? e.HexX(17) : e.CharX(17);
    ASSERT_TRUE(e.logic.OnLeftPress(x, e.RowY(17), false));
    e.logic.OnDragStart();
    // The point lies in row 16 to 23 beyond the data; from either column the end is held at the
    // length, 20.
    e.logic.OnMouseMove(e.CharX(22), e.RowY(22));  // after the last character
    EXPECT_EQ(e.logic.SelectionRange(), std::make_pair(17, 20));
    EXPECT_EQ(e.logic.GetSel().second, 20);  // never past the data, also in mode 2
  }
}

TEST(HexEditMouse, DraggingAboveOrBelowScrollsOneRow) {
  Editor e;  // 64 bytes, 4 rows shown
  // Top 16 puts byte 16 on the first shown row, so y = −5 is just above the view.
  e.logic.OnVScroll(HexScroll::Thumb, 2);
  ASSERT_TRUE(e.logic.OnLeftPress(e.HexX(16), e.RowY(16), false));
  e.logic.OnMouseMove(e.HexX(16), -5);  // no selection yet: nothing scrolls
  EXPECT_EQ(e.logic.Top(), 16);
  e.logic.OnDragStart();
  e.logic.OnMouseMove(e.HexX(16), -5);
  EXPECT_EQ(e.logic.Top(), 8);
  // Below the 64-pixel view each move scrolls one row: 8 to 16, then 24.
  e.logic.OnMouseMove(e.HexX(16), 4 * kCharHeight + 10);
  e.logic.OnMouseMove(e.HexX(16), 4 * kCharHeight + 10);
  EXPECT_EQ(e.logic.Top(), 24);
}

}  // namespace
}  // namespace kv::ui::test
