// The differences between the Cardshelf, Tokenforge and Benchcore builds of the hex
// editor, each observed through the same operations on all three; and the Benchcore
// build's own additions (menu states, typed-value insert, its fixed buffer).
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "hex_edit_test_support.h"

namespace kv::ui::test {
namespace {

// Zero bytes are rendered as a backslash followed by 0, so embedded terminators show up in the
// expected strings.
std::string Str(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) s += b == 0 ? std::string("\\0") : std::string(1, char(b));
  return s;
}

// Prints a colour as "none", as its role name, or as its r, g and b values.
std::string Colour(const std::optional<PaintColour>& c) {
  if (!c) return "none";
  if (c->role == PaintColour::Highlight) return "highlight";
  if (c->role == PaintColour::WindowText) return "window text";
  return std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b);
}

// Finds the text run on row y whose span covers x, where each character is charWidth wide. If no
// run covers x, it returns an empty PaintText.
PaintText TextAt(const PaintPlan& plan, int x, int y) {
  for (const PaintText& t : plan.texts)
    if (t.y == y && x >= t.x && x < t.x + static_cast<int>(t.text.size()) * plan.charWidth) return t;
  return {};
}

// One operation, run on a fresh editor of each build, with the outcome printed as text for
// comparison.
struct Difference {
  const char* what;
  std::function<std::string(Editor&)> observe;  // on 16 bytes, 8 per row, 4 rows
  std::array<const char*, 3> expected;          // Cardshelf, Tokenforge, Benchcore
};

const Difference kDifferences[] = {
    {"SetData of 0 bytes: result and length",
     [](Editor& e) {
       // Tokenforge rejects empty data with 1 and keeps its 16 bytes. The other builds accept it
       // and report length 0.
       const int r = e.logic.SetData(nullptr, 0);
       return std::to_string(r) + " " + std::to_string(e.logic.Length());
     },
     {"0 0", "1 16", "0 0"}},
    {"SetData of 257 bytes",
     [](Editor& e) {
       // Benchcore rejects more than 256 bytes and keeps 16, while the other builds accept all
       // 257.
       std::vector<uint8_t> big(257, 1);
       const int r = e.logic.SetData(big.data(), 257);
       return std::to_string(r) + " " + std::to_string(e.logic.Length());
     },
     {"0 257", "0 257", "1 16"}},
    {"SetDataLength(12) keeps the buffer's bytes",
     [](Editor& e) {
       // Cardshelf and Tokenforge report 1 and keep length 16, while Benchcore shrinks to 12. Byte
       // 5 still holds 5 in every build.
       const int r = e.logic.SetDataLength(12);
       return std::to_string(r) + " " + std::to_string(e.logic.Length()) + " " +
              std::to_string(e.logic.Bytes().empty() ? -1 : e.logic.Bytes()[5]);
     },
     {"1 16 5", "1 16 5", "0 12 5"}},
    {"Copy of an empty selection in mode 2, then in mode 1",
     [](Editor& e) {
       // The editor starts in mode 2, and Tab moves it to mode 1. Cardshelf copies an empty
       // selection in both modes, while the others copy it only in mode 1.
       e.logic.SetSel(4, 4);
       e.logic.Copy();
       const int mode2 = e.clipboard.puts;
       e.logic.OnKeyDown(HexKey::Tab, false, false);
       e.logic.Copy();
       return std::to_string(mode2) + " " + std::to_string(e.clipboard.puts);
     },
     {"1 2", "0 1", "0 1"}},
    {"Mode 1 text of a copied 'A'",
     [](Editor& e) {
       // Benchcore's mode 1 text carries a trailing zero byte.
       e.logic.Buffer()[0] = 'A';
       e.logic.OnKeyDown(HexKey::Tab, false, false);
       e.logic.SetSel(0, 1);
       e.logic.Copy();
       return Str(*e.clipboard.held.text);
     },
     {"A", "A", "A\\0"}},
    {"Typing into a read-only editor",
     [](Editor& e) {
       // Typing the digit 7 fills the high nibble, giving 0x70 = 112, in the builds that ignore
       // read-only. Benchcore leaves the byte at 0.
       e.logic.SetReadOnly(true);
       e.Type("7");
       return std::to_string(e.Data()[0]);
     },
     {"112", "112", "0"}},
    {"Press in the address column: caret and mode",
     [](Editor& e) {
       // A press in the address column moves the caret to the row's first byte, 8. Only Benchcore
       // stays in mode 2.
       e.logic.OnLeftPress(12, e.RowY(9), false);
       return std::to_string(e.logic.CaretOffset()) + " " + std::to_string(e.logic.Mode());
     },
     {"8 0", "8 0", "8 2"}},
    {"Press on the first pixel of byte 1's cell",
     [](Editor& e) {
       // Each byte cell is 3 characters wide. At y 17, the first pixel of column 1 lands on byte 9
       // in Benchcore but on byte 8, in mode 3, in the other builds.
       e.logic.OnLeftPress(e.logic.HexColumnX() + 3 * kCharWidth, 17, false);
       return std::to_string(e.logic.CaretOffset()) + " " + std::to_string(e.logic.Mode());
     },
     {"8 3", "8 3", "9 2"}},
    {"Press right of the character column from mode 0",
     [](Editor& e) {
       e.logic.OnLeftPress(2, 2, false);  // the address column: mode 0 where it exists
       // Past the character column, every build keeps caret 0. Benchcore never left mode 2.
       e.logic.OnLeftPress(e.logic.CharColumnX() + 10 * kCharWidth, 2, false);
       return std::to_string(e.logic.CaretOffset()) + " " + std::to_string(e.logic.Mode());
     },
     {"0 0", "0 0", "0 2"}},
    {"Right press on byte 5 with 1-2 selected: menu, caret, selection",
     [](Editor& e) {
       // A right press outside the selection makes Benchcore move the caret there and drop the
       // selection. The other builds keep both.
       e.logic.SetSel(1, 3);
       const bool menu = e.logic.OnRightPress(e.HexX(5), e.RowY(5), false);
       return std::to_string(menu) + " " + std::to_string(e.logic.CaretOffset()) + " " +
              std::to_string(e.logic.HasSelection());
     },
     {"1 0 1", "1 0 1", "1 5 0"}},
    {"Right press on selected byte 2",
     [](Editor& e) {
       e.logic.SetSel(1, 3);
       // Inside the selection, every build keeps caret and selection and shows the menu.
       const bool menu = e.logic.OnRightPress(e.HexX(2), e.RowY(2), false);
       return std::to_string(menu) + " " + std::to_string(e.logic.CaretOffset()) + " " +
              std::to_string(e.logic.HasSelection());
     },
     {"1 0 1", "1 0 1", "1 0 1"}},
    {"Right press in the address column of row 1",
     [](Editor& e) {
       // In the address column, Benchcore shows no menu and moves the caret to the row start, 8.
       const bool menu = e.logic.OnRightPress(5, e.RowY(8), false);
       return std::to_string(menu) + " " + std::to_string(e.logic.CaretOffset()) + " " +
              std::to_string(e.logic.Mode());
     },
     {"1 0 2", "1 0 2", "0 8 2"}},
    {"Grey strip width", [](Editor& e) { return std::to_string(e.LayOut().fills[1].width); }, {"37", "37", "72"}},
    {"Character column: background, text",
     [](Editor& e) {
       // Cardshelf and Tokenforge draw characters with explicit RGB colours. Benchcore uses a grey
       // background with the window-text role.
       const PaintText t = TextAt(e.LayOut(), e.CharX(0), 0);
       return Colour(t.background) + " " + Colour(t.foreground);
     },
     {"0,0,0 97,140,250", "0,0,0 97,140,250", "192,192,192 window text"}},
    {"Mode 2 selection in the character column",
     [](Editor& e) {
       // Only Benchcore highlights a mode 2 selection in the character column.
       e.logic.SetSel(0, 2);
       return Colour(TextAt(e.LayOut(), e.CharX(1), 0).background);
     },
     {"0,0,0", "0,0,0", "highlight"}},
    {"Blank after a selected byte at a row's end",
     [](Editor& e) {
       // Selection 6 to 10 crosses the end of row 0, and HexX(7, 2) is the blank after byte 7's
       // two digits. Only Benchcore leaves that blank white.
       e.logic.SetSel(6, 10);
       return Colour(TextAt(e.LayOut(), e.HexX(7, 2), 0).background);
     },
     {"highlight", "highlight", "255,255,255"}},
    {"Scroll bar maximum", [](Editor& e) { return std::to_string(e.logic.ScrollBar().maximum); }, {"2", "2", "3"}},
    {"Context menu",
     [](Editor& e) {
       std::string s;
       // Benchcore's empty-text item shows up as "||" in its expected string.
       for (const HexEditMenuItem& item : e.logic.ContextMenu()) s += item.text + "|";
       return s;
     },
     {"&Copy|&Paste|&Cut|&Clear|", "复制(&C)|粘贴(&P)|剪切(&X)|清空(&E)|",
      "C&opy|&Paste|&Cut|C&lear|&Select All||&Insert String|&Insert BYTE   (Decimal)|"
      "&Insert WORD   (Decimal)|&Insert DWORD (Decimal)|&Insert Float|&Insert Double|"}},
};

TEST(HexEditBuilds, DifferencesBetweenTheBuilds) {
  const HexEditBuild builds[] = {HexEditBuild::Cardshelf, HexEditBuild::Tokenforge, HexEditBuild::Benchcore};
  for (const Difference& d : kDifferences) {
    for (int i = 0; i < 3; ++i) {
      // A new editor for every pair keeps each observation independent of the ones before it.
      Editor e(builds[i], 16);
      EXPECT_EQ(d.observe(e), d.expected[i]) << d.what << " (build " << i << ")";
    }
  }
}

// Lists the command numbers of the enabled menu items, in menu order.
std::string EnabledItems(const HexEditLogic& logic) {
  std::string s;
  for (const HexEditMenuItem& item : logic.ContextMenu())
    if (item.enabled) s += std::to_string(item.command) + " ";
  return s;
}

TEST(HexEditBuilds, BenchcoreMenuFollowsSelectionAndReadOnly) {
  Editor e(HexEditBuild::Benchcore, 16);
  // A selection adds three enabled commands to the eight available without one, and read-only
  // leaves only two enabled.
  EXPECT_EQ(EnabledItems(e.logic), "57637 57642 32771 32772 32773 32774 32775 32776 ");
  e.logic.SetSel(0, 3);
  EXPECT_EQ(EnabledItems(e.logic), "57634 57637 57635 57632 57642 32771 32772 32773 32774 32775 32776 ");
  e.logic.SetReadOnly(true);
  EXPECT_EQ(EnabledItems(e.logic), "57634 57642 ");
  // Insert commands map to a nonzero kind, and any other command maps to 0.
  EXPECT_EQ(InsertKindOfCommand(ID_INSERT_STRING), 8);
  EXPECT_EQ(InsertKindOfCommand(ID_INSERT_WORD), 3);
  EXPECT_EQ(InsertKindOfCommand(ID_EDIT_COPY), 0);
}

TEST(HexEditBuilds, BenchcoreInsertWritesInPlaceAndMarksTheRange) {
  struct Case {
    int caret, selAnchor, selEnd;
    std::vector<uint8_t> value;
    int wantCaret;
    std::pair<int, int> wantRange;
    std::vector<uint8_t> want;
  } cases[] = {
      {2, -1, -1, Bytes({0x34, 0x12}), 4, {2, 4}, Bytes({0, 1, 0x34, 0x12, 4, 5, 6, 7})},
      {6, -1, -1, Bytes({1, 0, 0, 0}), 7, {6, 8}, Bytes({0, 1, 2, 3, 4, 5, 1, 0})},
      {0, 5, 2, Bytes({'A', 'B', 'C'}), 5, {2, 5}, Bytes({0, 1, 'A', 'B', 'C', 5, 6, 7})},
  };
  for (const Case& c : cases) {
    Editor e(HexEditBuild::Benchcore, 8);
    // Each byte takes two Right presses, one per nibble.
    for (int i = 0; i < 2 * c.caret; ++i) e.logic.OnKeyDown(HexKey::Right, false, false);
    // The -1 pairs leave no selection, so those inserts write at the caret.
    e.logic.SetSel(c.selAnchor, c.selEnd);
    e.logic.InsertValue(c.value);
    EXPECT_EQ(e.Data(), c.want);
    EXPECT_EQ(e.logic.Length(), 8);
    EXPECT_EQ(e.logic.CaretOffset(), c.wantCaret);
    EXPECT_EQ(e.logic.InsertedRange(), c.wantRange);
    EXPECT_FALSE(e.logic.HasSelection());
  }
  // The inserted bytes are highlighted in both columns.
  Editor e(HexEditBuild::Benchcore, 8);
  e.logic.InsertValue(Bytes({7}));
  const PaintPlan plan = e.LayOut();
  // The inserted byte is drawn with the insert colour in both columns, and its neighbour keeps the
  // grey background.
  EXPECT_EQ(Colour(TextAt(plan, e.HexX(0), 0).background), "128,128,255");
  EXPECT_EQ(Colour(TextAt(plan, e.CharX(0), 0).background), "128,128,255");
  EXPECT_EQ(Colour(TextAt(plan, e.CharX(1), 0).background), "192,192,192");
}

TEST(HexEditBuilds, BenchcoreShorterLengthDropsRangesPastIt) {
  Editor e(HexEditBuild::Benchcore, 16);
  // Twenty Right presses move the caret 10 bytes.
  for (int i = 0; i < 20; ++i) e.logic.OnKeyDown(HexKey::Right, false, false);  // caret 10
  e.logic.InsertValue(Bytes({1, 2}));
  ASSERT_EQ(e.logic.InsertedRange(), std::make_pair(10, 12));
  // Shrinking to 4 bytes moves the caret back to 0 in mode 2. The range past the new end is
  // dropped by the next layout, not by SetDataLength itself.
  e.logic.SetDataLength(4);
  EXPECT_EQ(e.logic.CaretOffset(), 0);
  EXPECT_EQ(e.logic.Mode(), 2);
  e.LayOut();
  EXPECT_EQ(e.logic.InsertedRange(), std::make_pair(-1, -1));
  // 256 is accepted, while 257 and -1 are rejected and leave the length at 256. The buffer stays
  // 656 bytes whatever the length.
  EXPECT_EQ(e.logic.SetDataLength(256), 0);
  EXPECT_EQ(e.logic.SetDataLength(257), 1);
  EXPECT_EQ(e.logic.SetDataLength(-1), 1);
  EXPECT_EQ(e.logic.Length(), 256);
  EXPECT_EQ(e.logic.Buffer().size(), 656u);
  // Empty data: an insert has nowhere to go.
  e.logic.SetDataLength(0);
  e.logic.InsertValue(Bytes({1}));
  EXPECT_EQ(e.logic.CaretOffset(), 0);
  EXPECT_EQ(e.logic.Buffer()[0], 0);
}

}  // namespace
}  // namespace kv::ui::test
