// The flat menu look: item measurements and the plan of an item's colours and boxes.
#include <gtest/gtest.h>

#include <iterator>

#include "ui/menu_look.h"

namespace kv::ui {
namespace {

// A separator measures 5 high whatever its text. Text 12 high is raised to 20, while text 24 high
// keeps its height, and the third argument (30 here) adds straight onto the width.
TEST(MenuLook, ItemsMeasureFromTheirTexts) {
  EXPECT_EQ(MeasureMenuItem(true, {0, 12}, 0), (Size{34, 5}));       // separator
  EXPECT_EQ(MeasureMenuItem(false, {40, 12}, 0), (Size{74, 20}));    // short text: 20 high
  EXPECT_EQ(MeasureMenuItem(false, {40, 24}, 30), (Size{40 + 12 + 24 + 12 + 30, 24}));
  EXPECT_EQ(SplitItemText("新建(&N)\tCtrl+N"), (std::pair<std::string, std::string>{"新建(&N)", "Ctrl+N"}));
  EXPECT_EQ(SplitItemText("a\tb\tc").second, "b\tc");
  EXPECT_EQ(SplitItemText("退出(&X)").second, "");
}

TEST(MenuLook, UnselectedItemShowsStripAndBackground) {
  // Empty state and empty system colours: an unselected item is drawn in fixed colours that do not
  // depend on the system ones.
  const MenuItemPlan p = PlanMenuItem({1, 10, 150, 30}, {}, {});
  ASSERT_EQ(p.backgroundCount, 2);
  // The strip runs from the item's left edge, x = 1, to x = 22, and the second background covers
  // the rest from 22 to the right edge.
  EXPECT_EQ(p.background[0].rect, (Rect{1, 10, 22, 30}));
  EXPECT_EQ(p.background[0].fill, RGB(136, 136, 193));
  EXPECT_EQ(p.background[1].rect, (Rect{22, 10, 150, 30}));
  EXPECT_EQ(p.background[1].fill, RGB(248, 251, 253));
  // The text starts 9 past the strip (22 + 9 = 31) and stops 15 short of the right edge (150 - 15
  // = 135).
  EXPECT_EQ(p.textRect, (Rect{31, 10, 135, 30}));
  EXPECT_EQ(p.textColor, RGB(30, 56, 110));
}

TEST(MenuLook, SelectedCheckedAndDisabledItems) {
  const MenuSystemColors sys{RGB(10, 36, 106), RGB(212, 208, 200)};
  MenuItemPlan p = PlanMenuItem({1, 10, 150, 30}, {.selected = true, .checked = true}, sys);
  // Selected, the item has one background, outlined in the first system colour.
  ASSERT_EQ(p.backgroundCount, 1);
  EXPECT_EQ(p.background[0].fill, RGB(173, 185, 216));
  EXPECT_EQ(*p.background[0].outline, RGB(10, 36, 106));
  EXPECT_EQ(*p.checkBox, (Rect{2, 12, 18, 28}));
  EXPECT_TRUE(p.checkMark);

  p = PlanMenuItem({1, 10, 150, 30}, {.checked = true}, sys);
  EXPECT_FALSE(p.checkBox);
  EXPECT_EQ(*p.checkFrame, (Rect{1, 11, 19, 29}));

  p = PlanMenuItem({1, 10, 150, 30}, {.selected = true, .disabled = true}, sys);
  // A selected disabled item fills with the second system colour adjusted by 73, and its text is
  // fixed grey.
  EXPECT_EQ(p.background[0].fill, AdjustHls(RGB(212, 208, 200), 73, 0));
  EXPECT_EQ(p.textColor, RGB(192, 192, 192));

  p = PlanMenuItem({1, 40, 150, 45}, {.separator = true}, sys);
  // The separator line runs at top + 2 (y = 42) from the text's left (31) to one short of the
  // right edge (149).
  EXPECT_EQ(p.separatorLine->first, (Point{31, 42}));
  EXPECT_EQ(p.separatorLine->second, (Point{149, 42}));
  EXPECT_EQ(p.separatorColor, RGB(108, 108, 177));
}

TEST(MenuLook, ImagesRiseOverTheirShadowWhenSelected) {
  const MenuSystemColors sys{RGB(10, 36, 106), RGB(212, 208, 200)};
  MenuItemPlan p = PlanMenuItem({1, 10, 150, 30}, {.selected = true, .hasImage = true}, sys);
  // Selected, the shadow sits at (4, 15) and the image 2 up and left of it at (2, 13). Unselected,
  // the image sits between them at (3, 14) with no shadow.
  EXPECT_EQ(*p.imageShadowAt, (Point{4, 15}));
  EXPECT_EQ(*p.imageAt, (Point{2, 13}));
  EXPECT_EQ(p.shadowColor, RGB(128, 144, 183));
  p = PlanMenuItem({1, 10, 150, 30}, {.hasImage = true}, sys);
  EXPECT_FALSE(p.imageShadowAt);
  EXPECT_EQ(*p.imageAt, (Point{3, 14}));
  // Disabled, only the shadow's place is planned, not the image.
  p = PlanMenuItem({1, 10, 150, 30}, {.disabled = true, .checked = true, .hasImage = true}, sys);
  EXPECT_TRUE(p.imageShadowAt);
  EXPECT_FALSE(p.imageAt);
  EXPECT_FALSE(p.checkMark);  // an image stands in for the check mark
}

TEST(MenuLook, ButtonsFillOnlyWhenHotOrPressed) {
  const MenuSystemColors sys{RGB(10, 36, 106), RGB(212, 208, 200)};
  // A button that is not hot is left unfilled. A hot one takes its frame from the first system
  // colour.
  EXPECT_FALSE(PlanMenuButton(false, sys).filled);
  const MenuButtonPlan hot = PlanMenuButton(true, sys);
  EXPECT_TRUE(hot.filled);
  EXPECT_EQ(hot.fill, RGB(178, 196, 245));
  EXPECT_EQ(hot.frame, RGB(10, 36, 106));
  EXPECT_EQ(hot.text, RGB(50, 50, 100));
}

TEST(MenuLook, ClassicItemsInSystemColours) {
  const MenuClassicColors sys;
  const Rect item{1, 10, 150, 30};  // v = 2
  struct Case {
    MenuItemState state;
    // Each row gives the whole expected plan for one item state. A second background appears only
    // when a selected item also has a check or an image.
    int backgrounds;         // the second fills the strip left of x = 21 with the menu colour
    COLORREF fill;           // the first background
    bool box;
    bool dithered;
    bool sunken;
    bool checkMark;
    int imageKind;           // -1: no image
    COLORREF text;
    std::optional<COLORREF> emboss;
  };
  const Case cases[] = {
      {{}, 1, sys.menu, false, false, false, false, -1, sys.menuText, {}},
      {{.selected = true}, 1, sys.highlight, false, false, false, false, -1, sys.highlightText, {}},
      {{.checked = true}, 1, sys.menu, true, true, true, true, -1, sys.menuText, {}},
      {{.selected = true, .checked = true}, 2, sys.highlight, true, false, true, true, -1, sys.highlightText, {}},
      {{.hasImage = true}, 1, sys.menu, false, false, false, false, 0, sys.menuText, {}},
      {{.selected = true, .hasImage = true}, 2, sys.highlight, true, false, false, false, 1, sys.highlightText, {}},
      {{.checked = true, .hasImage = true}, 1, sys.menu, true, true, true, false, 0, sys.menuText, {}},
      // Disabled items get no box, grey text (embossed unless selected) and the disabled image.
      {{.disabled = true, .checked = true}, 1, sys.menu, false, false, false, false, -1, sys.buttonShadow,
       sys.buttonHighlight},
      {{.selected = true, .disabled = true, .hasImage = true}, 2, sys.highlight, false, false, false, false, 2,
       sys.grayText, {}},
  };
  // Streaming `i` into each failure names the row that broke.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const MenuItemClassicPlan p = PlanMenuItemClassic(item, c.state, sys);
    // ASSERT stops the row before background[1] is read when the count is wrong.
    ASSERT_EQ(p.backgroundCount, c.backgrounds) << i;
    EXPECT_EQ(p.background[0].rect, item) << i;
    EXPECT_EQ(p.background[0].fill, c.fill) << i;
    if (c.backgrounds == 2) {
      EXPECT_EQ(p.background[1].rect, (Rect{1, 10, 21, 30})) << i;
      EXPECT_EQ(p.background[1].fill, sys.menu) << i;
    }
    // Asserted before *p.checkBox is read. The box starts at x = 0, one left of the item.
    ASSERT_EQ(p.checkBox.has_value(), c.box) << i;
    if (c.box) {
      EXPECT_EQ(*p.checkBox, (Rect{0, 10, 20, 30})) << i;
      EXPECT_EQ(p.checkBoxDithered, c.dithered) << i;
      EXPECT_EQ(p.checkBoxSunken, c.sunken) << i;
      // The fill is only checked on a box that is not dithered. In this table only the unselected,
      // enabled, checked rows are dithered.
      if (!c.dithered) {
        EXPECT_EQ(p.checkBoxFill, sys.menu) << i;
      }
    }
    EXPECT_EQ(p.checkMark, c.checkMark) << i;
    // The image kind is 0 for a plain image, 1 only for a selected enabled one and 2 for a
    // disabled one.
    ASSERT_EQ(p.imageAt.has_value(), c.imageKind >= 0) << i;
    if (p.imageAt) {
      EXPECT_EQ(*p.imageAt, (Point{3, 12})) << i;
      EXPECT_EQ(p.imageKind, c.imageKind) << i;
    }
    EXPECT_EQ(p.textRect, (Rect{25, 10, 130, 30})) << i;  // right edge in by the item's height
    EXPECT_EQ(p.textColor, c.text) << i;
    EXPECT_EQ(p.embossColor, c.emboss) << i;
  }
}

}  // namespace
}  // namespace kv::ui
