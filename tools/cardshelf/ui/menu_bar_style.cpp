// The menu bar's flat look: bar buttons and popup items painted from the look's plans.
#include "ui/menu_bar_style.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include "ui/alpha_image_list.h"
#include "ui/draw.h"

namespace kv::ui {

namespace {

// Paints the menu bar's buttons and popup items through a proxy style that adjusts metrics and
// hints, pads measured sizes, and paints bar buttons, the popup frame, the popup background and
// each item. Plan functions decide an item's layout and colours from its rectangle, its state and
// the palette colours. The code here carries out the plan layer by layer, saving and restoring the
// painter around each item. DrawItemClassic does the same with system colours and an image list.
constexpr int kButtonPaddingX = 8;  // each side of a bar button's text
constexpr int kButtonPaddingY = 4;
// A button is its text height plus 4 above and below, but at least 22: text 15 high gives 23, text
// 13 high gives 22.
constexpr int kMinButtonHeight = 22;
// The window system widens every owner-drawn item by its check-mark width beyond what the
// owner measures; the text rectangle (30 in from the left, 15 from the right) relies on it.
constexpr int kSystemCheckMarkWidth = 12;

// Fills a rectangle and, with an outline, frames it one pixel wide inside.
void FillFramed(QPainter* p, const QRect& r, COLORREF fill, const std::optional<COLORREF>& outline) {
  // The outline is drawn one pixel in from the right and bottom, because a 1-pixel pen outlines a
  // rect one pixel wider and taller: a 100 by 20 rect is framed on columns 0 to 99 and rows 0 to
  // 19.
  p->fillRect(r, ToQColor(fill));
  if (!outline) return;
  p->setPen(QPen(ToQColor(*outline), 1));
  p->setBrush(Qt::NoBrush);
  p->drawRect(r.adjusted(0, 0, -1, -1));
}

// The check mark in a 16 x 16 box: a short stroke down and a long one up.
void DrawCheckMark(QPainter* p, const QRect& box, const QColor& color) {
  p->setPen(QPen(color, 1));
  // In a box at 0,0 the short stroke runs from (4,7) to (6,9) and the long one goes on to (11,4);
  // the loop repeats both one and two rows lower, so the mark is three pixels thick.
  const int x = box.left() + 4, y = box.top() + 7;
  for (int i = 0; i < 3; ++i) {
    p->drawLine(x, y + i, x + 2, y + 2 + i);
    p->drawLine(x + 2, y + 2 + i, x + 7, y - 3 + i);
  }
}

// A one-colour copy of an image where it is not transparent.
QImage Monochrome(const QImage& source, const QColor& color) {
  QImage out = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      // Any alpha above zero becomes the full colour, so soft edges turn solid.
      out.setPixelColor(x, y, qAlpha(out.pixel(x, y)) > 0 ? color : QColor(Qt::transparent));
    }
  }
  return out;
}

// A one-pixel edge around a box: `topLeft` on its top and left, `bottomRight` on the
// others.
void DrawEdge(QPainter* p, const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
  p->setPen(topLeft);
  p->drawLine(box.topLeft(), box.topRight());
  p->drawLine(box.topLeft(), box.bottomLeft());
  // The bottom and right lines are drawn last and take the bottom-left and top-right corners, so
  // only the top-left corner keeps `topLeft`.
  p->setPen(bottomRight);
  p->drawLine(box.bottomLeft(), box.bottomRight());
  p->drawLine(box.topRight(), box.bottomRight());
}

}  // namespace

CMenuBarStyle::CMenuBarStyle() = default;

// The Active group is always used, so menus look the same when their window is inactive.
MenuSystemColors CMenuBarStyle::ColorsOf(const QPalette& palette) {
  return {FromQColor(palette.color(QPalette::Active, QPalette::Highlight)),
          FromQColor(palette.color(QPalette::Active, QPalette::Button))};
}

int CMenuBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      // The one-pixel panel matches the one-pixel frame that PE_FrameMenu draws, and the zero
      // margins let item backgrounds reach that frame.
      return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int CMenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_Menu_AllowActiveAndDisabled:  // disabled items are selected as others
    case SH_UnderlineShortcut:            // mnemonics always underlined
      return 1;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

QSize CMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  // The name and the key are measured separately in the item's font, without counting mnemonic
  // markers; an item without a key adds no key width.
  if (type == CT_MenuItem && item) {
    const auto [name, key] = SplitItemText(item->text.toStdString());
    const QFontMetrics& metrics = item->fontMetrics;
    const QSize nameSize = metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, QString::fromStdString(name));
    const int keyWidth =
        key.empty() ? 0 : metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, QString::fromStdString(key)).width();
    const Size measured = MeasureMenuItem(item->menuItemType == QStyleOptionMenuItem::Separator,
                                          {nameSize.width(), nameSize.height()}, keyWidth);
    // The measured width grows by kSystemCheckMarkWidth, so a measured 120 becomes 132.
    return QSize(measured.cx + kSystemCheckMarkWidth, measured.cy);
  }
  if (type == CT_MenuBarItem && item) {
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, item->text);
    // A bar button has 8 pixels on each side of its text, so text 30 wide makes a button 46 wide.
    return QSize(text.width() + 2 * kButtonPaddingX, std::max(text.height() + 2 * kButtonPaddingY, kMinButtonHeight));
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CMenuBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  switch (element) {
    case PE_FrameMenu:
      // One pixel of the palette's Dark colour, kept inside the rect as in FillFramed.
      painter->setPen(QPen(option->palette.color(QPalette::Dark), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      return;
    case PE_PanelMenu:
      painter->fillRect(option->rect, ToQColor(MenuItemBackColor()));
      // The strip runs from the panel's left edge to x = kMenuStripRight in the menu's coordinates
      // and is painted over the background fill.
      painter->fillRect(QRect(option->rect.left(), option->rect.top(), kMenuStripRight - option->rect.left(),
                              option->rect.height()),
                        ToQColor(MenuStripColor()));
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void CMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  switch (element) {
    case CE_MenuItem:
      if (item) {
        DrawMenuItem(item, painter);
        return;
      }
      break;
    case CE_MenuBarItem:
      if (item) {
        DrawBarButton(item, painter);
        return;
      }
      break;
    case CE_MenuEmptyArea:
      // The space below the last item is painted like the panel, so the background and strip
      // continue to the bottom.
      drawPrimitive(PE_PanelMenu, option, painter, widget);
      return;
    default:
      break;
  }
  // Reached for other elements, and for menu elements whose option is not a menu-item option.
  QProxyStyle::drawControl(element, option, painter, widget);
}

void CMenuBarStyle::DrawBarButton(const QStyleOptionMenuItem* item, QPainter* painter) const {
  painter->save();
  // Selected (hot), sunken (pressed) and mouse-over all count as hot, so a pressed button keeps
  // the hot fill while its popup is open.
  const bool hot = item->state & (State_Selected | State_Sunken | State_MouseOver);
  const MenuButtonPlan plan = PlanMenuButton(hot, ColorsOf(item->palette));
  if (plan.filled) FillFramed(painter, item->rect, plan.fill, plan.frame);
  painter->setPen(ToQColor(plan.text));
  painter->setFont(item->font);
  painter->drawText(item->rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
  painter->restore();
}

void CMenuBarStyle::DrawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter) const {
  painter->save();
  MenuItemState state;
  // A check counts only on a checkable item, and the item has an image when its icon is set.
  state.selected = item->state & State_Selected;
  state.disabled = !(item->state & State_Enabled);
  state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
  state.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
  state.hasImage = !item->icon.isNull();
  const MenuItemPlan plan = PlanMenuItem(FromQRect(item->rect), state, ColorsOf(item->palette));

  // Layers go back to front in this order: backgrounds, separator line, check box, its frame,
  // check mark, image shadow, image, and last the text.
  for (int i = 0; i < plan.backgroundCount; ++i) {
    FillFramed(painter, ToQRect(plan.background[i].rect), plan.background[i].fill, plan.background[i].outline);
  }
  if (plan.separatorLine) {
    painter->setPen(QPen(ToQColor(plan.separatorColor), 1));
    painter->drawLine(plan.separatorLine->first.x, plan.separatorLine->first.y, plan.separatorLine->second.x,
                      plan.separatorLine->second.y);
  }
  if (plan.checkBox) painter->fillRect(ToQRect(*plan.checkBox), ToQColor(kMenuCheckFill));
  if (plan.checkFrame) {
    painter->setPen(QPen(ToQColor(ColorsOf(item->palette).highlight), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(ToQRect(*plan.checkFrame).adjusted(0, 0, -1, -1));
  }
  if (plan.checkMark) DrawCheckMark(painter, ToQRect(plan.checkMarkBox), item->palette.color(QPalette::WindowText));
  if (state.hasImage) {
    // The icon is taken at 16 by 16 and pixel ratio 1, the size of the bar's image list.
    const QImage image = item->icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    if (plan.imageShadowAt) {
      // The shadow is drawn before the image, so the image lies over it.
      painter->drawImage(plan.imageShadowAt->x, plan.imageShadowAt->y, Monochrome(image, ToQColor(plan.shadowColor)));
    }
    if (plan.imageAt) painter->drawImage(plan.imageAt->x, plan.imageAt->y, image);
  }
  if (!state.separator) {
    const auto [name, key] = SplitItemText(item->text.toStdString());
    const QRect textRect = ToQRect(plan.textRect);
    painter->setFont(item->font);
    painter->setPen(ToQColor(plan.textColor));
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic;
    painter->drawText(textRect, flags | Qt::AlignLeft, QString::fromStdString(name));
    // The name and the key share one rect, with the name aligned left and the key right.
    if (!key.empty()) painter->drawText(textRect, flags | Qt::AlignRight, QString::fromStdString(key));
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
      // The arrow of an item that opens a submenu, in the margin right of the text.
      const int cx = item->rect.right() - kMenuTextRightInset / 2 - 2;
      const int cy = item->rect.center().y();
      // The four columns start half of kMenuTextRightInset plus 2 pixels in from the right edge.
      // They are 7, 5, 3 and 1 pixels tall, which forms a triangle pointing right.
      for (int i = 0; i < 4; ++i) painter->drawLine(cx + i, cy - 3 + i, cx + i, cy + 3 - i);
    }
  }
  painter->restore();
}

void CMenuBarStyle::DrawItemClassic(const QStyleOptionMenuItem* item, QPainter* painter, const CAlphaImageList* images,
                                    int imageIndex) const {
  painter->save();
  MenuClassicColors sys;
  // Colours come from the system, not from the widget's palette.
  sys.menu = GetSysColor(COLOR_MENU);
  sys.menuText = GetSysColor(COLOR_MENUTEXT);
  sys.highlight = GetSysColor(COLOR_HIGHLIGHT);
  sys.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  sys.buttonFace = GetSysColor(COLOR_BTNFACE);
  sys.buttonHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  sys.buttonShadow = GetSysColor(COLOR_BTNSHADOW);
  sys.grayText = GetSysColor(COLOR_GRAYTEXT);
  MenuItemState state;
  state.selected = item->state & State_Selected;
  state.disabled = !(item->state & State_Enabled);
  state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
  state.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
  // An image counts only when the list exists and the index falls inside it.
  state.hasImage = images != nullptr && imageIndex >= 0 && imageIndex < images->Count();
  const MenuItemClassicPlan plan = PlanMenuItemClassic(FromQRect(item->rect), state, sys);

  for (int i = 0; i < plan.backgroundCount; ++i) {
    painter->fillRect(ToQRect(plan.background[i].rect), ToQColor(plan.background[i].fill));
  }
  if (plan.checkBox) {
    const QRect box = ToQRect(*plan.checkBox);
    if (plan.checkBoxDithered) {
      painter->fillRect(box, ToQColor(sys.buttonHighlight));
      // Dense4Pattern covers every other pixel of the highlight fill with the face colour.
      painter->fillRect(box, QBrush(ToQColor(sys.buttonFace), Qt::Dense4Pattern));
    } else {
      painter->fillRect(box, ToQColor(plan.checkBoxFill));
    }
    if (plan.checkMark) DrawCheckMark(painter, box.adjusted(2, 2, -2, -2), ToQColor(sys.menuText));
    // A sunken box has its shadow colour on the top and left edges and its highlight on the bottom
    // and right; a raised box has the reverse. Both edges are drawn after the check mark.
    if (plan.checkBoxSunken) {
      DrawEdge(painter, box, ToQColor(sys.buttonShadow), ToQColor(sys.buttonHighlight));
    } else {
      DrawEdge(painter, box, ToQColor(sys.buttonHighlight), ToQColor(sys.buttonShadow));
    }
  }
  if (plan.imageAt) images->Draw(painter, plan.imageAt->x, plan.imageAt->y, plan.imageKind, imageIndex);
  if (!state.separator) {
    const auto [name, key] = SplitItemText(item->text.toStdString());
    const QRect textRect = ToQRect(plan.textRect);
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic;
    painter->setFont(item->font);
    auto drawText = [&](const QRect& r, COLORREF color) {
      painter->setPen(ToQColor(color));
      painter->drawText(r, flags | Qt::AlignLeft, QString::fromStdString(name));
      if (!key.empty()) painter->drawText(r, flags | Qt::AlignRight, QString::fromStdString(key));
    };
    // The emboss copy is drawn first, one pixel right and down, with the text drawn over it.
    if (plan.embossColor) drawText(textRect.translated(1, 1), *plan.embossColor);
    drawText(textRect, plan.textColor);
  }
  painter->restore();
}

}  // namespace kv::ui
