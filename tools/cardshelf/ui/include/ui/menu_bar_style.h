// The flat look of the menu bar as a Qt style: buttons of the bar drawn as menu-bar items
// (a tinted fill and a highlight frame while hot or pressed, dark blue text), popup items
// measured and painted with a tinted strip on the left for check marks and images, a
// tinted selection with a thin frame, fixed text colours and separator lines. Everything
// else is left to the application's style.
#pragma once

#include <QProxyStyle>

#include "ui/menu_look.h"

class QStyleOptionMenuItem;

namespace kv::ui {

class CAlphaImageList;

class CMenuBarStyle : public QProxyStyle {
  Q_OBJECT

 public:
  CMenuBarStyle();

  // Bar buttons are drawn as CE_MenuBarItem and measured as CT_MenuBarItem.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

  static MenuSystemColors ColorsOf(const QPalette& palette);

  // The classic look of a popup item in the system colours: the item's text, rectangle and
  // states from `item`, its image (`imageIndex` of `images`, -1 for none) in the kind that
  // its state asks for.
  void DrawItemClassic(const QStyleOptionMenuItem* item, QPainter* painter, const CAlphaImageList* images,
                       int imageIndex) const;

 private:
  void DrawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter) const;
  void DrawBarButton(const QStyleOptionMenuItem* item, QPainter* painter) const;
};

}  // namespace kv::ui
