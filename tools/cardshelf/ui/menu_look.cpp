// Measurements and colours of the menu bar's flat look.
#include "ui/menu_look.h"

#include <algorithm>

namespace kv::ui {

// Each of these three colours starts from a fixed RGB value, so the strip, the item background and
// the separator never follow the system colours; only the selected fill and the image shadow below
// start from MenuSystemColors.
COLORREF MenuStripColor() { return AdjustHls(RGB(22, 22, 43), 60, 0); }
COLORREF MenuItemBackColor() { return AdjustHls(RGB(231, 241, 251), 75, 0); }
COLORREF MenuSeparatorColor() { return AdjustHls(RGB(150, 150, 200), -18, 0); }

// A disabled item that is selected takes its fill from the button face, and an enabled one takes
// it from the highlight colour with different adjustments.
COLORREF MenuSelectedFill(const MenuSystemColors& sys, bool disabled) {
  return disabled ? AdjustHls(sys.buttonFace, 73, 0) : AdjustHls(sys.highlight, 70, -57);
}

COLORREF MenuImageShadow(const MenuSystemColors& sys) { return AdjustHls(sys.highlight, 50, -66); }

// The text is split at the first tab only. "Open\tCtrl+O" gives {"Open", "Ctrl+O"}, any later tab
// stays in the key part, and a text with no tab gives the whole text and an empty key.
std::pair<std::string, std::string> SplitItemText(const std::string& text) {
  const size_t tab = text.find('\t');
  if (tab == std::string::npos) return {text, std::string()};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// If h is 20, a 40-wide name gives 40 + 10 + 24 = 74, and a 30-wide key adds 10 + 30 for 114.
Size MeasureMenuItem(bool separator, Size name, int keyWidth) {
  const int h = std::max(name.cy, kMenuMinItemHeight);
  int w = name.cx + h / 2 + 24;
  if (keyWidth > 0) w += h / 2 + keyWidth;
  // A separator keeps the computed width but takes the fixed separator height.
  return {w, separator ? kMenuSeparatorHeight : h};
}

// It only fills in a plan of rectangles, points and colours from the item's state, and draws
// nothing itself.
MenuItemPlan PlanMenuItem(Rect item, const MenuItemState& s, const MenuSystemColors& sys) {
  MenuItemPlan plan;
  if (s.selected) {
    plan.background[0] = {item, MenuSelectedFill(sys, s.disabled), sys.highlight};
    plan.backgroundCount = 1;
  } else {
    // std::max keeps both rectangles ordered: when the item starts right of kMenuStripRight, the
    // strip gets zero width and the back colour covers the whole item.
    plan.background[0] = {{item.left, item.top, std::max(item.left, kMenuStripRight), item.bottom}, MenuStripColor(), {}};
    plan.background[1] = {{std::max(item.left, kMenuStripRight), item.top, item.right, item.bottom}, MenuItemBackColor(), {}};
    plan.backgroundCount = 2;
  }
  // v centres a 16-pixel box or image vertically: a 24-high item gives 4, and an item under 16
  // high gives a negative offset.
  const int v = (item.Height() - 16) / 2;
  if (s.separator) {
    const int middle = (item.top + item.bottom) / 2;
    plan.separatorLine = std::make_pair(Point{item.left + 30, middle}, Point{item.right - 1, middle});
    plan.separatorColor = MenuSeparatorColor();
  }
  if (s.checked) {
    // The box's horizontal position is fixed at 2 to 18 and does not follow item.left.
    const Rect box{2, item.top + v, 18, item.top + v + 16};
    if (s.selected) {
      plan.checkBox = box;
    } else {
      plan.checkFrame = box.Inflate(1);
    }
    // An image takes the place of the check mark.
    plan.checkMark = !s.hasImage;
    plan.checkMarkBox = box;
  }
  if (s.hasImage) {
    plan.shadowColor = MenuImageShadow(sys);
    // A selected, unchecked image is drawn one pixel higher and further left, over a shadow at +3.
    // A disabled item gets only the shadow and no image.
    const bool raised = s.selected && !s.checked;
    if (s.disabled || raised) plan.imageShadowAt = Point{item.left + 3, item.top + v + 3};
    if (!s.disabled) plan.imageAt = raised ? Point{item.left + 1, item.top + v + 1} : Point{item.left + 2, item.top + v + 2};
  }
  plan.textRect = {item.left + kMenuTextLeftInset, item.top, item.right - kMenuTextRightInset, item.bottom};
  plan.textColor = s.disabled ? kMenuItemGrayText : kMenuItemText;
  return plan;
}

MenuItemClassicPlan PlanMenuItemClassic(Rect item, const MenuItemState& s, const MenuClassicColors& sys) {
  MenuItemClassicPlan plan;
  if (s.selected) {
    plan.background[0] = {item, sys.highlight, {}};
    plan.backgroundCount = 1;
    // With an image or a check, the selected item's left strip is painted back in the menu colour
    // over the highlight.
    if (s.hasImage || s.checked) {
      plan.background[1] = {{item.left, item.top, std::max(item.left, kClassicImageStrip), item.bottom}, sys.menu, {}};
      plan.backgroundCount = 2;
    }
  } else {
    plan.background[0] = {item, sys.menu, {}};
    plan.backgroundCount = 1;
  }
  const int v = (item.Height() - 16) / 2;
  // The box appears only on enabled items, either checked or selected with an image. It is
  // dithered only when checked and unselected, and sunken when checked.
  if (!s.disabled && (s.checked || (s.selected && s.hasImage))) {
    plan.checkBox = Rect{0, item.top + v - 2, kClassicBoxRight, item.top + v + 18};
    plan.checkBoxDithered = s.checked && !s.selected;
    plan.checkBoxFill = sys.menu;
    plan.checkBoxSunken = s.checked;
    plan.checkMark = s.checked && !s.hasImage;
  }
  if (s.hasImage) {
    plan.imageAt = Point{item.left + 2, item.top + v};
    // Disabled gives 2 even when selected, selected gives 1, and anything else gives 0.
    plan.imageKind = s.disabled ? 2 : s.selected ? 1 : 0;
  }
  // The text's right edge stops one item height short of the item's right side.
  plan.textRect = {item.left + kClassicTextLeftInset, item.top, item.right - item.Height(), item.bottom};
  if (s.disabled) {
    if (s.selected) {
      plan.textColor = sys.grayText;
    } else {
      // A disabled, unselected item carries an emboss colour with its shadow-coloured text, and a
      // disabled, selected one carries only gray text.
      plan.embossColor = sys.buttonHighlight;
      plan.textColor = sys.buttonShadow;
    }
  } else {
    plan.textColor = s.selected ? sys.highlightText : sys.menuText;
  }
  return plan;
}

MenuButtonPlan PlanMenuButton(bool hotOrPressed, const MenuSystemColors& sys) {
  MenuButtonPlan plan;
  // The frame is always the highlight colour; only the fill depends on the hot or pressed state.
  plan.filled = hotOrPressed;
  plan.frame = sys.highlight;
  return plan;
}

}  // namespace kv::ui
