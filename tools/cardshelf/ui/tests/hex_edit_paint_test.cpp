// What the hex editor paints: background, strip and columns, the rows that fit, the
// address text, the dots for unprintable bytes and where a selection is highlighted.
#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

constexpr PaintColour kHighlight = PaintColour::System(PaintColour::Highlight);

// The text run covering the cell at pixel (x, y).
PaintText TextAt(const PaintPlan& plan, int x, int y) {
  for (const PaintText& t : plan.texts)
    if (t.y == y && x >= t.x && x < t.x + static_cast<int>(t.text.size()) * plan.charWidth) return t;
  ADD_FAILURE() << "no text at " << x << ", " << y;
  return {};
}

std::vector<int> RowsDrawn(const PaintPlan& plan) {
  // With the address column shown only address runs start at x = 0, so their y values list the
  // drawn rows.
  std::vector<int> ys;
  for (const PaintText& t : plan.texts)
    if (t.x == 0) ys.push_back(t.y);
  return ys;
}

TEST(HexEditPaint, BackgroundStripAndColumns) {
  Editor e(HexEditBuild::Cardshelf, 12);
  e.logic.Buffer()[9] = 'k';
  e.logic.Buffer()[10] = 0x80;
  const PaintPlan plan = e.LayOut();
  // The white background spans the 600-pixel width, a grey strip is 37 pixels wide, and black runs
  // from the character column at 264 to the right edge.
  ASSERT_EQ(plan.fills.size(), 3u);
  EXPECT_EQ(plan.fills[0].colour, PaintColour::Rgb(255, 255, 255));
  EXPECT_EQ(plan.fills[0].width, 600);
  EXPECT_EQ(plan.fills[1].colour, PaintColour::Rgb(182, 186, 190));
  EXPECT_EQ(plan.fills[1].width, 37);
  EXPECT_EQ(plan.fills[2].colour, PaintColour::Rgb(0, 0, 0));
  EXPECT_EQ(plan.fills[2].x, 264);
  EXPECT_EQ(plan.fills[2].width, 600 - 264);

  const PaintText address = TextAt(plan, 0, 16);
  EXPECT_EQ(address.text, "00000008");
  EXPECT_FALSE(address.background);
  // Row 1 holds bytes 8 to 11: 08, 6B for k, 80 and 0B, then four missing bytes padded with
  // blanks.
  const PaintText hex = TextAt(plan, 72, 16);
  EXPECT_EQ(hex.text, "08 6B 80 0B " + std::string(12, ' '));  // padded to 8 x 3 characters
  EXPECT_EQ(hex.foreground, PaintColour::Rgb(0, 0, 0));
  EXPECT_EQ(hex.background, PaintColour::Rgb(255, 255, 255));
  const PaintText chars = TextAt(plan, 264, 16);
  // Only k is printable; 0x08, 0x80 and 0x0B show as dots.
  EXPECT_EQ(chars.text, ".k..");
  EXPECT_EQ(chars.foreground, PaintColour::Rgb(97, 140, 250));
  EXPECT_EQ(chars.background, PaintColour::Rgb(0, 0, 0));
}

TEST(HexEditPaint, OnlyWholeLinesAndDataRowsAreDrawn) {
  Editor e(HexEditBuild::Cardshelf, 64);
  // 58 pixels hold three whole 16-pixel lines; the partial fourth is not drawn.
  e.logic.SetClientSize(600, 3 * kCharHeight + 10);
  EXPECT_EQ(RowsDrawn(e.LayOut()), (std::vector<int>{0, 16, 32}));
  e.logic.OnVScroll(HexScroll::Thumb, 7);
  EXPECT_EQ(RowsDrawn(e.LayOut()), (std::vector<int>{0}));  // bytes 56 to 63
}

TEST(HexEditPaint, ShortAddressesShowTheirFirstFourDigits) {
  Editor e(HexEditBuild::Cardshelf, 0x12400);
  e.logic.SetOptions(true, true, true, false);
  e.LayOut();
  EXPECT_EQ(e.logic.HexColumnX(), 5 * kCharWidth);
  e.logic.OnVScroll(HexScroll::Thumb, 0x12340 / 8);
  // The top address 0x12340 has five hex digits; its first four, 1234, are shown, and with one gap
  // they put the hex column at five cells.
  EXPECT_EQ(TextAt(e.LayOut(), 0, 0).text, "1234");
}

TEST(HexEditPaint, SelectionIsHighlightedInTheColumnOfTheMode) {
  Editor e;
  e.logic.SetSel(9, 11);
  PaintPlan plan = e.LayOut();  // mode 2: the hexadecimal column
  // Bytes 9 and 10 are selected; byte 11, the end, is not.
  EXPECT_EQ(TextAt(plan, e.HexX(9), 16).background, kHighlight);
  EXPECT_EQ(TextAt(plan, e.HexX(10, 2), 16).background, kHighlight);  // the blank too
  EXPECT_NE(TextAt(plan, e.HexX(11), 16).background, kHighlight);
  EXPECT_NE(TextAt(plan, e.CharX(9), 16).background, kHighlight);
  e.logic.OnKeyDown(HexKey::Tab, false, false);
  plan = e.LayOut();
  EXPECT_NE(TextAt(plan, e.HexX(9), 16).background, kHighlight);
  EXPECT_EQ(TextAt(plan, e.CharX(9), 16).background, kHighlight);
  EXPECT_EQ(TextAt(plan, e.CharX(9), 16).foreground, PaintColour::System(PaintColour::HighlightText));
  EXPECT_NE(TextAt(plan, e.CharX(11), 16).background, kHighlight);
}

TEST(HexEditPaint, HiddenColumnsMoveTheOthersLeft) {
  Editor e;
  e.logic.SetOptions(false, false, true, true);
  const PaintPlan plan = e.LayOut();
  // With these options both columns start at 0 and the first run is row 0's eight characters,
  // bytes 0 to 7, all dots.
  EXPECT_EQ(e.logic.HexColumnX(), 0);
  EXPECT_EQ(e.logic.CharColumnX(), 0);
  EXPECT_EQ(TextAt(plan, 0, 0).text, "........");
  // x = 26 is in the fourth cell and y = 20 in row 1, so the press lands on byte 8 + 3 = 11 in
  // mode 1.
  EXPECT_TRUE(e.logic.OnLeftPress(3 * kCharWidth + 2, 20, false));
  EXPECT_EQ(e.logic.CaretOffset(), 11);
  EXPECT_EQ(e.logic.Mode(), 1);
}

TEST(HexEditPaint, WithoutDataOnlyTheBackground) {
  HexEditLogic logic(HexEditBuild::Cardshelf);
  logic.SetClientSize(300, 100);
  // A logic with neither data nor clipboard still plans two fills but no text.
  const PaintPlan plan = logic.Paint({kCharWidth, kCharHeight});
  EXPECT_EQ(plan.fills.size(), 2u);
  EXPECT_TRUE(plan.texts.empty());
}

}  // namespace
}  // namespace kv::ui::test
