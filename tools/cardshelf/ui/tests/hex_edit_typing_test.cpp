// Typing into the hex editor: hexadecimal digits fill nibbles, characters fill bytes,
// control characters and the view's paging.
#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

TEST(HexEditTyping, TwoDigitsFillOneByteAndMoveToTheNext) {
  Editor e;
  ASSERT_EQ(e.logic.Mode(), 2);
  e.Type("4");
  EXPECT_EQ(e.Data()[0], 0x40);
  EXPECT_EQ(e.logic.Mode(), 3);
  e.Type("1");
  EXPECT_EQ(e.Data()[0], 0x41);
  EXPECT_EQ(e.logic.CaretOffset(), 1);
  EXPECT_EQ(e.logic.Mode(), 2);
  // Upper- and lower-case letters are the same digit.
  e.Type("aF");
  EXPECT_EQ(e.Data()[1], 0xAF);
}

TEST(HexEditTyping, NonDigitsChangeNothingInTheHexColumn) {
  Editor e;
  const auto before = e.Data();
  e.Type("G z-");
  EXPECT_EQ(e.Data(), before);
  EXPECT_EQ(e.logic.CaretOffset(), 0);
  EXPECT_EQ(e.logic.Mode(), 2);
}

TEST(HexEditTyping, LowNibbleOnTheLastByteStaysThere) {
  Editor e(HexEditBuild::Cardshelf, 4);
  e.logic.OnKeyDown(HexKey::End, false, true);
  ASSERT_EQ(e.logic.CaretOffset(), 3);
  e.Type("123");
  EXPECT_EQ(e.Data()[3], 0x13);  // the third digit overwrote the low nibble again
  EXPECT_EQ(e.logic.CaretOffset(), 3);
  EXPECT_EQ(e.logic.Mode(), 3);
}

TEST(HexEditTyping, CharacterColumnWritesCodesAndStopsOnTheLastByte) {
  Editor e(HexEditBuild::Cardshelf, 3);
  e.logic.OnKeyDown(HexKey::Tab, false, false);
  ASSERT_EQ(e.logic.Mode(), 1);
  e.Type("AB\x01");
  e.Type("Z");
  EXPECT_EQ(e.Data(), Bytes({'A', 'B', 'Z'}));
  EXPECT_EQ(e.logic.CaretOffset(), 2);
  EXPECT_EQ(e.logic.Length(), 3);
}

TEST(HexEditTyping, TabAndBackspaceCharactersAndAddressModeWriteNothing) {
  Editor e;
  e.logic.OnKeyDown(HexKey::Tab, false, false);  // mode 1, where any other code is written
  e.Type("\t\b");
  EXPECT_EQ(e.Data()[0], 0);
  // A press in the address column gives mode 0, where typing writes nothing.
  e.logic.OnLeftPress(10, e.RowY(8), false);
  ASSERT_EQ(e.logic.Mode(), 0);
  e.Type("7x");
  EXPECT_EQ(e.Data()[8], 8);
}

TEST(HexEditTyping, TypingClearsTheSelection) {
  Editor e;
  e.logic.SetSel(2, 6);
  e.Type("q");  // not a digit: only the selection goes
  EXPECT_FALSE(e.logic.HasSelection());
  EXPECT_EQ(e.Data()[2], 2);
}

TEST(HexEditTyping, CtrlCharactersRunTheClipboardCommands) {
  Editor e;
  e.logic.SetSel(1, 3);
  e.logic.OnChar(0x03, true);  // Ctrl+C
  ASSERT_TRUE(e.clipboard.held.binary);
  EXPECT_EQ(*e.clipboard.held.binary, Bytes({1, 2}));
  EXPECT_TRUE(e.logic.HasSelection());
  e.logic.OnChar(0x18, true);  // Ctrl+X zeroes and keeps the selection
  EXPECT_EQ(e.Data()[1], 0);
  EXPECT_EQ(e.Data()[2], 0);
  e.logic.SetSel(-1, -1);
  e.logic.OnKeyDown(HexKey::Right, false, false);
  e.logic.OnKeyDown(HexKey::Right, false, false);
  e.logic.OnChar(0x16, true);  // Ctrl+V at byte 1
  EXPECT_EQ(e.Data()[1], 1);
  EXPECT_EQ(e.Data()[2], 2);
  EXPECT_EQ(e.logic.CaretOffset(), 3);
  const auto before = e.Data();
  e.logic.OnChar(0x1A, true);  // Ctrl+Z does nothing
  EXPECT_EQ(e.Data(), before);
  // Without a selection Ctrl+C leaves the clipboard alone.
  const int puts = e.clipboard.puts;
  e.logic.OnChar(0x03, true);
  EXPECT_EQ(e.clipboard.puts, puts);
}

TEST(HexEditTyping, TypingPastThePageScrollsThePageIntoView) {
  Editor e(HexEditBuild::Cardshelf, 64, 8, 4);  // 4 rows of 8 on a page
  e.logic.OnKeyDown(HexKey::Tab, false, false);
  e.logic.OnVScroll(HexScroll::Thumb, 5);  // the caret's row is far above the view
  ASSERT_EQ(e.logic.Top(), 40);
  e.Type("x");
  EXPECT_EQ(e.logic.Top(), 0);
  EXPECT_EQ(e.Data()[0], 'x');
  e.logic.OnVScroll(HexScroll::Thumb, 0);
  for (int i = 0; i < 32; ++i) e.Type("y");
  EXPECT_EQ(e.logic.CaretOffset(), 33);
  EXPECT_EQ(e.logic.Top(), 8);  // one row down when the caret left the page
  EXPECT_TRUE(e.logic.Caret().visible);
}

TEST(HexEditTyping, NothingHappensWithoutData) {
  MemoryClipboard clipboard;
  HexEditLogic logic(HexEditBuild::Cardshelf, &clipboard);
  logic.OnChar('4', false);
  logic.OnKeyDown(HexKey::Right, false, false);
  logic.OnLeftPress(100, 5, false);
  logic.Paste();
  EXPECT_FALSE(logic.HasData());
  EXPECT_EQ(logic.CaretOffset(), 0);
  EXPECT_EQ(logic.Mode(), 0);
  EXPECT_EQ(logic.GetData(nullptr, 0), 0);
}

}  // namespace
}  // namespace kv::ui::test
