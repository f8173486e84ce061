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
