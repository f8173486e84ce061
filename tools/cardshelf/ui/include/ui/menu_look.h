// The flat look of the menu bar and its popups, without a window: the measurements and
// colours of the buttons and of each popup item, as a plan of rectangles, lines and texts
// that the menu-bar style paints.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ui/geometry.h"
#include "ui/hls_color.h"

namespace kv::ui {

// The system colours the look starts from.
struct MenuSystemColors {
  COLORREF highlight = RGB(10, 36, 106);
  COLORREF buttonFace = RGB(212, 208, 200);
};

// Fixed colours of the flat look.
inline constexpr COLORREF kMenuButtonFill = RGB(178, 196, 245);
inline constexpr COLORREF kMenuButtonText = RGB(50, 50, 100);
inline constexpr COLORREF kMenuItemText = RGB(30, 56, 110);
inline constexpr COLORREF kMenuItemGrayText = RGB(192, 192, 192);
inline constexpr COLORREF kMenuCheckFill = RGB(102, 102, 153);
// Items are drawn over a strip up to this x (in popup coordinates) and the text starts
// this far into the item; its right edge keeps kMenuTextRightInset free.
inline constexpr int kMenuStripRight = 22;
inline constexpr int kMenuTextLeftInset = 30;
inline constexpr int kMenuTextRightInset = 15;
inline constexpr int kMenuMinItemHeight = 20;
inline constexpr int kMenuSeparatorHeight = 5;

COLORREF MenuStripColor();      // AdjustHls(RGB(22, 22, 43), +60, 0)
COLORREF MenuItemBackColor();   // AdjustHls(RGB(231, 241, 251), +75, 0)
COLORREF MenuSeparatorColor();  // AdjustHls(RGB(150, 150, 200), -18, 0)
COLORREF MenuSelectedFill(const MenuSystemColors& sys, bool disabled);
COLORREF MenuImageShadow(const MenuSystemColors& sys);

// An item's text split at its first tab into the name and the key text.
std::pair<std::string, std::string> SplitItemText(const std::string& text);

// The size of an item from its name's and key text's measured extents (key width 0 when
// there is no key text).
Size MeasureMenuItem(bool separator, Size name, int keyWidth);

struct MenuItemState {
  bool selected = false;
  bool disabled = false;  // grayed or disabled
  bool checked = false;
  bool separator = false;
  bool hasImage = false;
};

struct MenuItemPlan {
  struct Fill {
    Rect rect;
    COLORREF fill;
    std::optional<COLORREF> outline;  // a one-pixel frame inside the rectangle
  };
  Fill background[2];
  int backgroundCount = 0;
  std::optional<std::pair<Point, Point>> separatorLine;  // from, to (both drawn)
  COLORREF separatorColor = 0;
  std::optional<Rect> checkBox;           // filled with kMenuCheckFill when selected
  std::optional<Rect> checkFrame;         // framed with the highlight colour otherwise
  bool checkMark = false;                 // a check mark drawn centred in the check box
  Rect checkMarkBox;
  std::optional<Point> imageShadowAt;     // a monochrome 16 x 16 shadow of the image
  std::optional<Point> imageAt;           // the image itself
  COLORREF shadowColor = 0;
  Rect textRect;
  COLORREF textColor = kMenuItemText;
};

MenuItemPlan PlanMenuItem(Rect item, const MenuItemState& state, const MenuSystemColors& sys);

// The classic look of a popup item, in system colours only: a highlighted row, a check
// box at the left that is sunken when checked and raised behind the image of a selected
// item, the image in its normal, hot or disabled kind, and embossed grey text for
// disabled items.
struct MenuClassicColors {
  COLORREF menu = RGB(212, 208, 200);
  COLORREF menuText = RGB(0, 0, 0);
  COLORREF highlight = RGB(10, 36, 106);
  COLORREF highlightText = RGB(255, 255, 255);
  COLORREF buttonFace = RGB(212, 208, 200);
  COLORREF buttonHighlight = RGB(255, 255, 255);
  COLORREF buttonShadow = RGB(128, 128, 128);
  COLORREF grayText = RGB(128, 128, 128);
};

// The classic item's check box reaches this far from the popup's left edge, and its text
// starts this far into the item.
inline constexpr int kClassicBoxRight = 20;
inline constexpr int kClassicImageStrip = 21;
inline constexpr int kClassicTextLeftInset = 24;

struct MenuItemClassicPlan {
  MenuItemPlan::Fill background[2];
  int backgroundCount = 0;
  std::optional<Rect> checkBox;      // filled, then given an edge on all four sides
  bool checkBoxDithered = false;     // a 50% dither of buttonFace over buttonHighlight
  COLORREF checkBoxFill = 0;         // otherwise this colour
  bool checkBoxSunken = false;       // sunken outer edge (checked), else raised inner edge
  bool checkMark = false;            // a check mark in menuText centred in the check box
  std::optional<Point> imageAt;      // the image, of kind imageKind
  int imageKind = 0;                 // 0 normal, 1 hot, 2 disabled
  Rect textRect;
  std::optional<COLORREF> embossColor;  // drawn first, one pixel lower right
  COLORREF textColor = 0;
};

MenuItemClassicPlan PlanMenuItemClassic(Rect item, const MenuItemState& state, const MenuClassicColors& sys);

// A button of the bar: hot or pressed buttons get a fill and a frame in the highlight
// colour; the text is always kMenuButtonText, centred, with its mnemonic underlined.
struct MenuButtonPlan {
  bool filled = false;
  COLORREF fill = kMenuButtonFill;
  COLORREF frame = 0;
  COLORREF text = kMenuButtonText;
};
MenuButtonPlan PlanMenuButton(bool hotOrPressed, const MenuSystemColors& sys);

}  // namespace kv::ui
