// Drawing helpers of the image manager's controls on Qt: system colours as COLORREF
// values, scoped painter state (pen, brush, font, bold font) that puts the previous state
// back when it ends, a double-buffered painter (CBufferDC), a screen capture, triangles,
// and a small glyph button painted inside another window with its own click and hover
// tracking. The colour arithmetic itself is in hls_color.h.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/geometry.h"
#include "ui/glyph_button_logic.h"
#include "ui/hls_color.h"

class QWidget;

namespace kv::ui {

// System colour indexes, answered from the application's palette.
enum SysColorIndex {
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_MENUTEXT = 7,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
};

COLORREF GetSysColor(int index);
QRect ToQRect(const Rect& rect);
Rect FromQRect(const QRect& rect);
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

// Stock fonts for CScopedFont.
enum StockFont { ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };
QFont StockFontOf(int stockFont);

// A solid one-pixel pen for the life of the object.
class CScopedPen {
 public:
  CScopedPen(QPainter& painter, COLORREF color);
  ~CScopedPen();
  CScopedPen(const CScopedPen&) = delete;
  CScopedPen& operator=(const CScopedPen&) = delete;
  void Color(COLORREF color);
  COLORREF GetColor() const { return color_; }

 private:
  QPainter& painter_;
  QPen previous_;
  COLORREF color_;
};

// A solid brush (or no brush for CLR_NONE) for the life of the object.
class CScopedBrush {
 public:
  explicit CScopedBrush(QPainter& painter, COLORREF color = CLR_NONE);
  ~CScopedBrush();
  CScopedBrush(const CScopedBrush&) = delete;
  CScopedBrush& operator=(const CScopedBrush&) = delete;
  void Color(COLORREF color);
  COLORREF GetColor() const { return color_; }

 private:
  QPainter& painter_;
  QBrush previous_;
  COLORREF color_;
};

// A font by face name, stock font or font value, and optionally a text colour, for the
// life of the object. Asking for the face already selected changes nothing.
class CScopedFont {
 public:
  CScopedFont(QPainter& painter, const QString& faceName, COLORREF textColor = CLR_DEFAULT);
  CScopedFont(QPainter& painter, int stockFont, COLORREF textColor = CLR_DEFAULT);
  CScopedFont(QPainter& painter, const QFont& font, COLORREF textColor = CLR_DEFAULT);
  ~CScopedFont();
  CScopedFont(const CScopedFont&) = delete;
  CScopedFont& operator=(const CScopedFont&) = delete;

  CScopedFont& operator=(const QString& faceName);
  CScopedFont& operator=(int stockFont);
  CScopedFont& operator=(const QFont& font);
  void SetTextColor(COLORREF color);
  QString GetFaceName() const;
  COLORREF GetTextColor() const;

 private:
  void Select(const QFont& font);

  QPainter& painter_;
  std::unique_ptr<QFont> previousFont_;   // null while nothing was selected
  std::unique_ptr<QPen> previousPen_;     // null while the text colour is unchanged
};

// The current font in bold (700) or normal (400) weight for the life of the object.
class CScopedBoldFont {
 public:
  CScopedBoldFont(QPainter& painter, bool bold);
  ~CScopedBoldFont();
  CScopedBoldFont(const CScopedBoldFont&) = delete;
  CScopedBoldFont& operator=(const CScopedBoldFont&) = delete;

 private:
  QPainter& painter_;
  std::unique_ptr<QFont> previous_;
};

// A painter on an off-screen image in the destination's coordinates; when it ends, the
// area is copied to the destination in one block. An empty area buffers the
// destination's clip box (or its whole device without clipping).
class CBufferDC : public QPainter {
 public:
  explicit CBufferDC(QPainter& destination, const QRect& area = QRect());
  ~CBufferDC();
  CBufferDC(const CBufferDC&) = delete;
  CBufferDC& operator=(const CBufferDC&) = delete;
  QRect Area() const { return area_; }

 private:
  QPainter& destination_;
  QRect area_;
  QImage buffer_;
};

// A copy of a rectangle of the screen; a null pixmap when there is no screen.
QPixmap CaptureScreenRect(const QRect& rect);

// Horizontal lines with the painter's pen forming a triangle whose point is at (x, y).
void DrawTriangle(QPainter& painter, int x, int y, int size, bool pointDown);

// A button drawn inside another window (not a window itself). The owner paints it with
// Draw from its paint event; TrackClick and TrackHover change its style word and ask the
// owner's window to repaint the button's rectangle.
class CGlyphButton {
 public:
  CGlyphButton() = default;
  CGlyphButton(unsigned style, const QRect& rect) : m_style(style), m_rect(rect) {}
  virtual ~CGlyphButton();
  CGlyphButton(CGlyphButton&&) = default;
  CGlyphButton& operator=(CGlyphButton&&) = default;

  // Draws the face and the glyph; a style of 0 means the button's own style word.
  virtual void Draw(QPainter& painter, unsigned style = 0) const;
  // Runs a modal mouse loop from a press at `point` (window coordinates) until the
  // release, Escape, a right press or a lost capture. Returns the glyph code with the
  // pressed bit of the click, or 0. With a repeatId, onRepeat receives the low word of
  // repeatId (upper half) or its high word (lower half of a pair) every 100 ms while
  // the button is held pressed.
  unsigned TrackClick(QWidget* window, const QPoint& point, unsigned repeatId = 0);
  // Flat look: sets the hot bit while the pointer is over the button.
  void TrackHover(QWidget* window, const QPoint& point);
  bool HitTest(const QPoint& point) const { return m_rect.contains(point); }

  uint16_t m_style = 0;
  QRect m_rect;
  std::function<void(unsigned notifyCode)> onRepeat;

 private:
  std::unique_ptr<QTimer> hoverTimer_;
};

}  // namespace kv::ui
