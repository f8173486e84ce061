// Keys of the hex editor: caret moves in each mode, Shift selection, Tab, Home/End with
// Ctrl, paging, the scroll bar's requests and the wheel.
#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

// Puts the caret on a byte in a mode through the keys a user would press.
void GoTo(Editor& e, int offset, int mode) {
  // Each hex Right steps one digit, so 2 × offset presses land on the byte's high digit (mode 2)
  // and one more on its low digit (mode 3); in the character column one Right is one byte.
  e.logic.OnKeyDown(HexKey::Home, false, true);
  if (mode == 1) e.logic.OnKeyDown(HexKey::Tab, false, false);
  for (int i = 0; i < offset; ++i) e.logic.OnKeyDown(HexKey::Right, false, false);
  if (mode >= 2)
    for (int i = 0; i < offset; ++i) e.logic.OnKeyDown(HexKey::Right, false, false);
  if (mode == 3) e.logic.OnKeyDown(HexKey::Right, false, false);
  ASSERT_EQ(e.logic.CaretOffset(), offset);
  ASSERT_EQ(e.logic.Mode(), mode);
}

TEST(HexEditKeys, MovesInEachMode) {
  // Left from byte 0's high digit and Right from byte 19's low digit stay put; Up from the first
  // row goes to byte 0, but Down from 13 would pass the 20-byte end and stays; Backspace acts as
  // Left; End goes to the row's last byte, 15 or 19 in the short last row.
  struct Case {
    int offset, mode;
    HexKey key;
    int wantOffset, wantMode;
  } cases[] = {
      {5, 2, HexKey::Right, 5, 3},      {5, 3, HexKey::Right, 6, 2},  {5, 2, HexKey::Left, 4, 3},
      {5, 3, HexKey::Left, 5, 2},       {0, 2, HexKey::Left, 0, 2},   {19, 3, HexKey::Right, 19, 3},
      {19, 1, HexKey::Right, 19, 1},    {5, 1, HexKey::Right, 6, 1},  {5, 1, HexKey::Left, 4, 1},
      {5, 2, HexKey::Up, 0, 2},         {3, 3, HexKey::Up, 0, 3},     {5, 1, HexKey::Down, 13, 1},
      {13, 2, HexKey::Down, 13, 2},     {5, 3, HexKey::Backspace, 5, 2},
      {5, 2, HexKey::Home, 0, 2},       {10, 1, HexKey::End, 15, 1},  {17, 2, HexKey::End, 19, 2},
  };
  for (const Case& c : cases) {
    Editor e(HexEditBuild::Cardshelf, 20);  // rows 0-7, 8-15, 16-19
    GoTo(e, c.offset, c.mode);
    e.logic.OnKeyDown(c.key, false, false);
    EXPECT_EQ(e.logic.CaretOffset(), c.wantOffset) << c.offset << " mode " << c.mode;
    EXPECT_EQ(e.logic.Mode(), c.wantMode) << c.offset << " mode " << c.mode;
  }
}

TEST(HexEditKeys, TabCyclesBetweenTheColumns) {
  // The third case holds Shift, so Shift+Tab from mode 3 reaches mode 1; the byte never changes.
  const int from[] = {1, 2, 3};
  const int to[] = {2, 1, 1};
  for (int i = 0; i < 3; ++i) {
    Editor e;
    GoTo(e, 4, from[i]);
    e.logic.OnKeyDown(HexKey::Tab, i == 2, false);
    EXPECT_EQ(e.logic.Mode(), to[i]);
    EXPECT_EQ(e.logic.CaretOffset(), 4);
  }
}

TEST(HexEditKeys, ShiftExtendsAndPlainMovesClear) {
  Editor e;
  GoTo(e, 3, 2);
  e.logic.OnKeyDown(HexKey::Right, true, false);  // mode 3 on byte 3: the byte is included
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(3, 4));
  // Down keeps mode 3 on byte 11, so the end is 11 + 1 = 12; Left then moves to byte 11's high
  // digit, mode 2, where the end is the caret itself, 11.
  e.logic.OnKeyDown(HexKey::Down, true, false);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(3, 12));
  e.logic.OnKeyDown(HexKey::Left, true, false);  // Left takes the caret itself
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(3, 11));
  EXPECT_EQ(e.logic.SelectionRange(), std::make_pair(3, 11));
  e.logic.OnKeyDown(HexKey::Backspace, true, false);  // always a plain Left
  EXPECT_FALSE(e.logic.HasSelection());
  e.logic.OnKeyDown(HexKey::Right, true, false);
  e.logic.OnKeyDown(HexKey::Right, false, false);
  EXPECT_FALSE(e.logic.HasSelection());
}

TEST(HexEditKeys, CtrlShiftHomeSelectsBackToTheStart) {
  Editor e;
  GoTo(e, 20, 2);
  // Thumb 2 scrolls to top 16 so the test also sees the view come back to 0; the selection keeps
  // the old caret, 20, as its anchor.
  e.logic.OnVScroll(HexScroll::Thumb, 2);
  e.logic.OnKeyDown(HexKey::Home, true, true);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(20, 0));
  EXPECT_EQ(e.logic.CaretOffset(), 0);
  EXPECT_EQ(e.logic.Top(), 0);
}

TEST(HexEditKeys, CtrlEndGoesToTheLastByteAndPage) {
  // Ctrl+End shows the last four rows: 100 bytes make 13 rows, so the top row is 9 and the top
  // byte 72; 96 bytes make 12 rows and give 64; 20 and 16 bytes have fewer than four rows and the
  // view stays at 0.
  struct Case {
    int length, lines;
    bool shift;
    int wantTop;
  } cases[] = {
      {100, 4, false, 72},  // (104 / 8 - 4) x 8
      {96, 4, false, 64},
      {20, 4, false, 0},  // fits with a partial row
      {20, 4, true, 0},   // the formula is negative: the view stays at the top
      {16, 4, false, 0},
  };
  for (const Case& c : cases) {
    Editor e(HexEditBuild::Cardshelf, c.length, 8, c.lines);
    e.logic.OnKeyDown(HexKey::End, c.shift, true);
    EXPECT_EQ(e.logic.CaretOffset(), c.length - 1) << c.length;
    EXPECT_EQ(e.logic.Top(), c.wantTop) << c.length;
  }
}

TEST(HexEditKeys, LayoutShrinksThePageToShortData) {
  // The page keeps four lines for 64 and 20 bytes, drops to 2 for 16 and 10 bytes and to 0 without
  // data; the partial flag is set where the last row is short.
  struct Case {
    int length, lines, wantLines;
    bool wantPartial;
  } cases[] = {{64, 4, 4, false}, {20, 4, 4, true}, {16, 4, 2, false}, {10, 4, 2, true}, {0, 4, 0, false}};
  for (const Case& c : cases) {
    Editor e(HexEditBuild::Cardshelf, c.length, 8, c.lines);
    EXPECT_EQ(e.logic.LinesPerPage(), c.wantLines) << c.length;
    EXPECT_EQ(e.logic.FitsWithPartialRow(), c.wantPartial) << c.length;
  }
}

TEST(HexEditKeys, PagingKeepsTheCaretByte) {
  Editor e(HexEditBuild::Cardshelf, 100, 8, 4);
  GoTo(e, 2, 2);
  // PageDown moves the view by one page of four rows, 32 bytes, and leaves the caret on byte 2.
  e.logic.OnKeyDown(HexKey::PageDown, false, false);
  EXPECT_EQ(e.logic.Top(), 32);
  EXPECT_EQ(e.logic.CaretOffset(), 2);
  EXPECT_FALSE(e.logic.Caret().visible);  // its row is above the view
  e.logic.OnKeyDown(HexKey::PageDown, false, false);
  e.logic.OnKeyDown(HexKey::PageDown, false, false);
  EXPECT_EQ(e.logic.Top(), 72);  // the last page: 100 - 32 + 8 - 4
  // Shift+PageUp goes back a page, 72 − 32 = 40; the caret does not move, so anchor and end are
  // both 2.
  e.logic.OnKeyDown(HexKey::PageUp, true, false);
  EXPECT_EQ(e.logic.Top(), 40);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(2, 2));
}

TEST(HexEditKeys, ScrollBarRequests) {
  Editor e(HexEditBuild::Cardshelf, 100, 8, 4);
  // The bar counts rows: 13 rows of 8 give a maximum of 12 and a page of 4.
  EXPECT_EQ(e.logic.ScrollBar().maximum, 12);
  EXPECT_EQ(e.logic.ScrollBar().page, 4);
  e.logic.OnVScroll(HexScroll::LineUp);
  EXPECT_EQ(e.logic.Top(), 0);
  // Thumb positions are rows, so 8 gives byte 64; LineDown then adds one row of 8.
  e.logic.OnVScroll(HexScroll::Thumb, 8);
  EXPECT_EQ(e.logic.Top(), 64);
  e.logic.OnVScroll(HexScroll::LineDown);
  EXPECT_EQ(e.logic.Top(), 72);
  e.logic.OnVScroll(HexScroll::LineDown);  // 72 is not below 100 - 32
  EXPECT_EQ(e.logic.Top(), 72);
  e.logic.OnVScroll(HexScroll::PageUp);
  EXPECT_EQ(e.logic.Top(), 40);
  // The position follows the view in rows, 40 / 8 = 5; the next two pages go to 8 and then stop at
  // 0.
  EXPECT_EQ(e.logic.ScrollBar().position, 5);
  e.logic.OnVScroll(HexScroll::PageUp);
  e.logic.OnVScroll(HexScroll::PageUp);
  EXPECT_EQ(e.logic.Top(), 0);
}

TEST(HexEditKeys, CaretMovesScrollOneRow) {
  Editor e(HexEditBuild::Cardshelf, 100, 8, 4);
  GoTo(e, 25, 1);
  // Byte 33 is in row 4, just below the four shown rows, so the view moves one row, to 8.
  e.logic.OnKeyDown(HexKey::Down, false, false);
  EXPECT_EQ(e.logic.Top(), 8);
  EXPECT_TRUE(e.logic.Caret().visible);
  e.logic.OnVScroll(HexScroll::Thumb, 4);
  e.logic.OnKeyDown(HexKey::Up, false, false);  // caret 25, above the view at 32
  EXPECT_EQ(e.logic.Top(), 24);
}

TEST(HexEditKeys, TheWheelStopsAt400AndTheScrollBarDoesNot) {
  // With 16 bytes per row each notch of 120 moves two rows, 32 bytes, and only a move that ends
  // within 400 is made: twelve notches reach 384.
  Editor e(HexEditBuild::Cardshelf, 2000, 16, 4);
  for (int i = 0; i < 40; ++i) e.logic.OnWheel(-120);
  EXPECT_EQ(e.logic.Top(), 384);  // two rows of 16 per notch; the next would be 416
  e.logic.OnWheel(120);
  EXPECT_EQ(e.logic.Top(), 352);
  e.logic.OnWheel(-60);  // less than a notch
  EXPECT_EQ(e.logic.Top(), 352);
  e.logic.OnWheel(-240);  // 416 would pass the limit: the whole move is refused
  EXPECT_EQ(e.logic.Top(), 352);
  // The thumb is not held to that limit: position 100 × 16 gives 1600.
  e.logic.OnVScroll(HexScroll::Thumb, 100);
  EXPECT_EQ(e.logic.Top(), 1600);
  e.logic.OnWheel(120);  // the wheel cannot move from there either: 1568 is above 400
  EXPECT_EQ(e.logic.Top(), 1600);
  e.logic.OnVScroll(HexScroll::Thumb, 0);
  e.logic.OnWheel(120);
  EXPECT_EQ(e.logic.Top(), 0);
}

TEST(HexEditKeys, EmptyDataKeepsTheCaretOnZero) {
  Editor e(HexEditBuild::Cardshelf, 0);
  // Each key is pressed plain and with Shift and Ctrl held; with no data none moves the caret or
  // the view.
  for (HexKey key : {HexKey::End, HexKey::Right, HexKey::Down, HexKey::PageDown, HexKey::Home}) {
    e.logic.OnKeyDown(key, false, false);
    e.logic.OnKeyDown(key, true, true);
    EXPECT_EQ(e.logic.CaretOffset(), 0);
    EXPECT_EQ(e.logic.Top(), 0);
  }
  e.logic.SelectAll();
  e.logic.Clear();
  e.clipboard.held.binary = Bytes({1, 2, 3});
  e.logic.Paste();
  EXPECT_EQ(e.logic.CaretOffset(), 0);
  EXPECT_EQ(e.logic.Length(), 0);
}

}  // namespace
}  // namespace kv::ui::test
