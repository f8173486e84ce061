// The hex editor's clipboard commands: the two formats of a copy, pastes from either
// format, cut, clear and select all.
#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

// Puts 00 41 7F at bytes 2 to 4 and selects them, in the given mode.
void Select0041_7F(Editor& e, int mode) {
  // The three values cover an unprintable low byte, a letter and the unprintable 0x7F, so one
  // selection checks both the digit pairs and the dot mapping.
  const uint8_t bytes[] = {0x00, 0x41, 0x7F};
  std::copy(std::begin(bytes), std::end(bytes), e.logic.Buffer().begin() + 2);
  // Only mode 1 needs a key: Tab moves the caret from the hex column, where a new editor starts,
  // to the character column.
  if (mode == 1) e.logic.OnKeyDown(HexKey::Tab, false, false);
  e.logic.SetSel(2, 5);
}

TEST(HexEditClipboard, CopyPlacesBothFormats) {
  // A hex-column copy writes each byte as two upper-case digits and a blank, so 00 41 7F gives
  // nine characters; a character-column copy gives A for 0x41 and a dot for 0x00 and 0x7F.
  struct Case {
    int mode;
    std::string text;
  } cases[] = {{2, "00 41 7F "}, {3, "00 41 7F "}, {1, ".A."}};
  for (const Case& c : cases) {
    Editor e(HexEditBuild::Cardshelf, 16);
    Select0041_7F(e, c.mode);
    e.logic.OnCommand(ID_EDIT_COPY);
    ASSERT_TRUE(e.clipboard.held.binary && e.clipboard.held.text);
    EXPECT_EQ(*e.clipboard.held.binary, Bytes({0x00, 0x41, 0x7F}));
    EXPECT_EQ(*e.clipboard.held.text, Text(c.text)) << "mode " << c.mode;  // no NUL
  }
}

TEST(HexEditClipboard, CopyMapsEveryUnprintableByteToADot) {
  Editor e(HexEditBuild::Cardshelf, 4);
  // 0x20 and 0x7E, the ends of the printable range, stay as space and tilde, while 0x1F and 0xFF
  // just outside it become dots.
  const uint8_t bytes[] = {0x1F, 0x20, 0x7E, 0xFF};
  std::copy(std::begin(bytes), std::end(bytes), e.logic.Buffer().begin());
  e.logic.OnKeyDown(HexKey::Tab, false, false);
  e.logic.SelectAll();
  e.logic.Copy();
  EXPECT_EQ(*e.clipboard.held.text, Text(". ~."));
}

TEST(HexEditClipboard, EmptyCopyGivesEmptyData) {
  Editor e;
  // Stale one-byte data shows that Copy replaced the clipboard with two empty blocks rather than
  // leaving it alone.
  e.clipboard.held = {Bytes({9}), Text("9")};
  e.logic.Copy();  // no selection
  ASSERT_TRUE(e.clipboard.held.binary && e.clipboard.held.text);
  EXPECT_TRUE(e.clipboard.held.binary->empty());
  EXPECT_TRUE(e.clipboard.held.text->empty());
}

TEST(HexEditClipboard, PasteIsCutAtTheEndOfTheData) {
  Editor e(HexEditBuild::Cardshelf, 16);
  e.logic.OnKeyDown(HexKey::End, false, true);
  // From byte 15 in mode 2 each Left alternates, 14 mode 3, 14 mode 2 and so on, so six presses
  // end on byte 12's high digit.
  for (int i = 0; i < 6; ++i) e.logic.OnKeyDown(HexKey::Left, false, false);  // byte 12, mode 2
  ASSERT_EQ(e.logic.CaretOffset(), 12);
  // Ten bytes at offset 12 of 16: only A0 to A3 fit, the rest is dropped, the length stays 16 and
  // the caret stops on the last byte, 15.
  e.clipboard.held = {Bytes({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9}), std::nullopt};
  e.logic.Paste();
  const auto data = e.Data();
  EXPECT_EQ(data[11], 11);
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 12, data.end()), Bytes({0xA0, 0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(e.logic.Length(), 16);
  EXPECT_EQ(e.logic.CaretOffset(), 15);
}

TEST(HexEditClipboard, TextBlocksLoseTheirTerminatorAndAreNotParsed) {
  Editor e(HexEditBuild::Cardshelf, 16);
  // The block's last byte is taken as its terminator, so five raw characters are written from byte
  // 0 and byte 5 keeps its value 5.
  e.clipboard.held = {std::nullopt, Text(std::string("41 42\0", 6))};
  e.logic.Paste();
  const auto data = e.Data();
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 6), Bytes({'4', '1', ' ', '4', '2', 5}));
  EXPECT_EQ(e.logic.CaretOffset(), 5);
  // A block's last byte is its terminator whatever it holds.
  e.clipboard.held = {std::nullopt, Text("XYZ")};
  e.logic.Paste();
  EXPECT_EQ(e.Data()[5], 'X');
  EXPECT_EQ(e.Data()[6], 'Y');
  EXPECT_EQ(e.Data()[7], 7);
}

TEST(HexEditClipboard, BinaryDataIsPreferredAndNothingPastesNothing) {
  Editor e;
  e.clipboard.held = {Bytes({0xEE}), Text(std::string("Q\0", 2))};
  e.logic.Paste();
  EXPECT_EQ(e.Data()[0], 0xEE);
  e.clipboard.held = {};
  const auto before = e.Data();
  // With an empty clipboard the selection stays and is not zeroed, unlike a paste with data.
  e.logic.SetSel(3, 6);
  e.logic.Paste();
  EXPECT_EQ(e.Data(), before);
  EXPECT_TRUE(e.logic.HasSelection());
}

TEST(HexEditClipboard, PasteOverASelectionZeroesItFirst) {
  Editor e;
  // The reversed pair is ordered, so bytes 4 to 9 are zeroed and the paste starts at 4; bytes 3
  // and 10 keep their values and the caret goes to 6, just after the two pasted bytes.
  e.logic.SetSel(10, 4);  // bytes 4 to 9
  e.clipboard.held = {Bytes({0xAA, 0xBB}), std::nullopt};
  e.logic.Paste();
  const auto data = e.Data();
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 3, data.begin() + 11), Bytes({3, 0xAA, 0xBB, 0, 0, 0, 0, 10}));
  EXPECT_FALSE(e.logic.HasSelection());
  EXPECT_EQ(e.logic.CaretOffset(), 6);
}

TEST(HexEditClipboard, CutClearAndSelectAll) {
  Editor e;
  e.logic.SetSel(2, 4);
  e.logic.OnCommand(ID_EDIT_CUT);
  EXPECT_EQ(*e.clipboard.held.binary, Bytes({2, 3}));
  EXPECT_EQ(e.Data()[2], 0);
  EXPECT_EQ(e.Data()[3], 0);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(2, 4));

  e.logic.SetSel(7, 5);
  e.logic.OnCommand(ID_EDIT_CLEAR);
  EXPECT_EQ(e.Data()[5], 0);
  EXPECT_EQ(e.Data()[6], 0);
  EXPECT_EQ(e.Data()[7], 7);
  // Clear zeroes bytes 5 and 6, puts the caret on the lower end, 5, and keeps the selection in the
  // order it was given.
  EXPECT_EQ(e.logic.CaretOffset(), 5);
  EXPECT_FALSE(e.logic.Caret().visible);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(7, 5));

  e.logic.SetSel(-1, -1);
  const auto before = e.Data();
  e.logic.OnCommand(ID_EDIT_CLEAR);  // without a selection: nothing
  // Undo is sent too, and the data still equals the snapshot, so neither command changed a byte.
  e.logic.OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(e.Data(), before);

  e.logic.OnCommand(ID_EDIT_SELECT_ALL);
  EXPECT_EQ(e.logic.GetSel(), std::make_pair(0, 64));
  EXPECT_FALSE(e.logic.Caret().visible);
  // The Cardshelf build reports the insert command as not handled.
  EXPECT_FALSE(e.logic.OnCommand(ID_INSERT_BYTE));
}

}  // namespace
}  // namespace kv::ui::test
