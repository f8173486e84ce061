// Drawing helpers: system colours, scoped painter state, the buffered painter, screen
// capture, triangles and the glyph button.
#include "ui/draw.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>

#include "event_filter_function.h"

namespace kv::ui {

// QColor built from three channels is opaque, so a COLORREF always converts to a colour with full
// alpha.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// QRect's right() and bottom() are the last pixel inside, while Rect's are one past it: QRect(10,
// 20, 5, 3) has right() 14 and bottom() 22 and becomes {10, 20, 15, 23}.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Each platform colour index is read from the application palette. Highlight and its text come
// from the Active group, so they look the same whether or not the window has focus. Gray text is
// the Disabled group's window text. Any index not listed gives black.
COLORREF GetSysColor(int index) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case COLOR_MENU:
      return FromQColor(palette.color(QPalette::Window));
    case COLOR_WINDOW:
      return FromQColor(palette.color(QPalette::Base));
    case COLOR_MENUTEXT:
      return FromQColor(palette.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT:
      return FromQColor(palette.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
      return FromQColor(palette.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_BTNFACE:
      return FromQColor(palette.color(QPalette::Button));
    case COLOR_BTNSHADOW:
      return FromQColor(palette.color(QPalette::Dark));
    case COLOR_GRAYTEXT:
      return FromQColor(palette.color(QPalette::Disabled, QPalette::WindowText));
    case COLOR_BTNTEXT:
      return FromQColor(palette.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
      return FromQColor(palette.color(QPalette::Light));
    case COLOR_3DDKSHADOW:
      return FromQColor(palette.color(QPalette::Shadow));
    default:
      return RGB(0, 0, 0);
  }
}

// ANSI_FIXED_FONT gives the fixed-pitch system font, SYSTEM_FONT gives the general font made bold,
// and every other value gives the general font.
QFont StockFontOf(int stockFont) {
  switch (stockFont) {
    case ANSI_FIXED_FONT:
      return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    case SYSTEM_FONT: {
      QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      font.setBold(true);
      return font;
    }
    default:
      return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  }
}

// --- Scoped pen and brush --------------------------------------------------------------

CScopedPen::CScopedPen(QPainter& painter, COLORREF color)
    : painter_(painter), previous_(painter.pen()), color_(color) {
  // The pen is one pixel wide, whatever pen was set before; that earlier pen, with its width and
  // style, comes back in the destructor.
  painter_.setPen(QPen(ToQColor(color), 1));
}

CScopedPen::~CScopedPen() { painter_.setPen(previous_); }

// previous_ is not touched, so the destructor restores the pen from before construction, not the
// one from before this call.
void CScopedPen::Color(COLORREF color) {
  color_ = color;
  painter_.setPen(QPen(ToQColor(color), 1));
}

namespace {

// CLR_NONE gives no brush, so shapes drawn under it are outlined but not filled.
QBrush BrushOf(COLORREF color) { return color == CLR_NONE ? QBrush(Qt::NoBrush) : QBrush(ToQColor(color)); }

}  // namespace

CScopedBrush::CScopedBrush(QPainter& painter, COLORREF color)
    : painter_(painter), previous_(painter.brush()), color_(color) {
  painter_.setBrush(BrushOf(color));
}

CScopedBrush::~CScopedBrush() { painter_.setBrush(previous_); }

void CScopedBrush::Color(COLORREF color) {
  color_ = color;
  painter_.setBrush(BrushOf(color));
}

// --- Scoped fonts ----------------------------------------------------------------------

CScopedFont::CScopedFont(QPainter& painter, const QString& faceName, COLORREF textColor) : painter_(painter) {
  *this = faceName;
  SetTextColor(textColor);
}

CScopedFont::CScopedFont(QPainter& painter, int stockFont, COLORREF textColor) : painter_(painter) {
  *this = stockFont;
  SetTextColor(textColor);
}

CScopedFont::CScopedFont(QPainter& painter, const QFont& font, COLORREF textColor) : painter_(painter) {
  *this = font;
  SetTextColor(textColor);
}

// Only what was changed is restored: the font if Select ran, and the pen if SetTextColor took a
// colour other than CLR_DEFAULT.
CScopedFont::~CScopedFont() {
  if (previousFont_) painter_.setFont(*previousFont_);
  if (previousPen_) painter_.setPen(*previousPen_);
}

void CScopedFont::Select(const QFont& font) {
  // Saved on the first selection only, so after several assignments the destructor goes back to
  // the font from before the first one.
  if (!previousFont_) previousFont_ = std::make_unique<QFont>(painter_.font());
  painter_.setFont(font);
}

CScopedFont& CScopedFont::operator=(const QString& faceName) {
  // A face already in use, in any letter case, changes nothing and saves nothing. Otherwise the
  // current font keeps its size and style and only its family is replaced.
  if (painter_.font().family().compare(faceName, Qt::CaseInsensitive) == 0) return *this;
  QFont font = painter_.font();
  font.setFamilies({faceName});
  Select(font);
  return *this;
}

CScopedFont& CScopedFont::operator=(int stockFont) {
  Select(StockFontOf(stockFont));
  return *this;
}

CScopedFont& CScopedFont::operator=(const QFont& font) {
  Select(font);
  return *this;
}

void CScopedFont::SetTextColor(COLORREF color) {
  // CLR_DEFAULT leaves the pen alone, and then the destructor does not touch the pen either.
  if (color == CLR_DEFAULT) return;
  if (!previousPen_) previousPen_ = std::make_unique<QPen>(painter_.pen());
  // Only the colour changes; the pen's width and style stay as they are.
  QPen pen = painter_.pen();
  pen.setColor(ToQColor(color));
  painter_.setPen(pen);
}

QString CScopedFont::GetFaceName() const { return painter_.font().family(); }

// Reads the painter's current pen, so it reports whichever colour was set last, by this object or
// by any other.
COLORREF CScopedFont::GetTextColor() const { return FromQColor(painter_.pen().color()); }

CScopedBoldFont::CScopedBoldFont(QPainter& painter, bool bold) : painter_(painter) {
  // In Qt 6, 700 and 400 are QFont::Bold and QFont::Normal. A font already at that weight is left
  // alone, and nothing is restored later.
  const int weight = bold ? 700 : 400;
  QFont font = painter.font();
  if (font.weight() == static_cast<QFont::Weight>(weight)) return;
  previous_ = std::make_unique<QFont>(font);
  font.setWeight(static_cast<QFont::Weight>(weight));
  painter_.setFont(font);
}

CScopedBoldFont::~CScopedBoldFont() {
  if (previous_) painter_.setFont(*previous_);
}

// --- Buffered painter and screen capture -----------------------------------------------

namespace {

QRect ClipBoxOf(QPainter& destination) {
  // The clip bounds are widened to whole pixels. With no clipping the whole device is used, and
  // with no device the box is empty.
  if (destination.hasClipping()) return destination.clipBoundingRect().toAlignedRect();
  const QPaintDevice* device = destination.device();
  return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

}  // namespace

// An empty area means the destination's clip box. For example, area (100, 50, 20, 10) gives a 120
// by 60 buffer.
CBufferDC::CBufferDC(QPainter& destination, const QRect& area)
    : destination_(destination), area_(area.isEmpty() ? ClipBoxOf(destination) : area) {
  // The image reaches from (0, 0) to the area's far corner, so that buffer and
  // destination share their coordinates; only the area is drawn and copied.
  buffer_ = QImage(std::max(1, area_.right() + 1), std::max(1, area_.bottom() + 1), QImage::Format_ARGB32_Premultiplied);
  // Pixels the caller never draws stay transparent, so the destination shows through them when the
  // buffer is copied back.
  buffer_.fill(Qt::transparent);
  // The object is itself a painter on the buffer, so callers draw through it as they would on the
  // destination.
  begin(&buffer_);
  setClipRect(area_);
}

CBufferDC::~CBufferDC() {
  // The painter must end before the buffer is read. Only the area is copied, at the same position
  // it had, and an empty area copies nothing.
  end();
  if (!area_.isEmpty()) destination_.drawImage(area_.topLeft(), buffer_, area_);
}

QPixmap CaptureScreenRect(const QRect& rect) {
  // Only the primary screen is used; with no screen the result is a null pixmap.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QPixmap();
  return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height());
}

void DrawTriangle(QPainter& painter, int x, int y, int size, bool pointDown) {
  // Each row is drawn as a horizontal line in the current pen. With pointDown set, size 4 at (10,
  // 20) gives one pixel at y 20, widening to x 7..13 at y 17.
  for (const TriangleRow& row : TriangleRows(x, y, size, pointDown)) painter.drawLine(row.x1, row.y, row.x2, row.y);
}

// --- Glyph button ------------------------------------------------------------------------

CGlyphButton::~CGlyphButton() = default;

namespace {

void DrawClassicFace(QPainter& painter, const QRect& face, bool pressed) {
  QStyleOptionButton option;
  option.rect = face;
  // The state is always enabled: the panel is sunken when pressed and raised otherwise.
  option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
  option.palette = QApplication::palette();
  QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
}

void FillFramed(QPainter& painter, const QRect& r, COLORREF fill, COLORREF outline) {
  painter.fillRect(r, ToQColor(fill));
  painter.setPen(QPen(ToQColor(outline), 1));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen would draw the outline one pixel past the right and bottom edges, so the
  // rectangle shrinks by one to keep the frame inside r. This also leaves the pen and brush
  // changed; Draw's save and restore undo that.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace

void CGlyphButton::Draw(QPainter& painter, unsigned style) const {
  // A style of 0 means the stored m_style. The hot state counts only while the button is enabled.
  const unsigned s = style ? style : m_style;
  const bool flat = s & GBS_FLAT;
  const bool disabled = s & GBS_DISABLED;
  const bool hot = (s & GBS_HOT) && !disabled;
  const bool upperPressed = s & GBS_PRESSED;
  const bool lowerPressed = s & GBS_LOWER_PRESSED;
  const unsigned glyph = s & GBS_GLYPH_MASK;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Draw sets the pen and brush freely; restore at the end hands the painter back unchanged.
  painter.save();
  QRect r = m_rect;

  // The edge is drawn as face-coloured lines on the top and left, with a dark-shadow dot at the
  // top right. Then the face moves in one pixel from the left and top.
  if ((s & GBS_EDGE) && !flat) {
    painter.setPen(QPen(ToQColor(face), 1));
    painter.drawLine(r.right() - 1, r.top(), r.left(), r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    painter.setPen(QPen(ToQColor(GetSysColor(COLOR_3DDKSHADOW)), 1));
    painter.drawPoint(r.right(), r.top());
    r.adjust(1, 1, 0, 0);
  }

  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // Both the pressed and hot fills are derived from the highlight colour, and flat faces use the
  // highlight itself as their outline.
  const COLORREF pressedFill = AdjustHls(highlight, 50, -50);
  const COLORREF hotFill = AdjustHls(highlight, 70, -57);
  // A classic face always gets the style's panel. A flat face gets a highlight-based fill when hot
  // or pressed and enabled; otherwise it gets a face-coloured frame, unless GBS_NO_OUTLINE is set.
  // That frame's outline follows GBS_EDGE in m_style.
  auto drawFace = [&](const QRect& part, bool pressed) {
    if (!flat) {
      DrawClassicFace(painter, part, pressed);
    } else if ((hot || pressed) && !disabled) {
      FillFramed(painter, part, pressed ? pressedFill : hotFill, highlight);
    } else if (!(s & GBS_NO_OUTLINE)) {
      FillFramed(painter, part, face, GetSysColor((m_style & GBS_EDGE) ? COLOR_BTNSHADOW : COLOR_WINDOW));
    }
  };
  // For a height of 20, half is 10. A flat upper part is 11 tall, so its bottom outline falls on
  // the lower part's top row. For a height of 21 the lower part takes the extra row.
  const int half = r.height() / 2;
  const QRect upper(r.left(), r.top(), r.width(), half + (flat ? 1 : 0));
  const QRect lower(r.left(), r.top() + half, r.width(), r.height() - half);
  // When one half of a pair is pressed, only that half is redrawn. When neither is pressed, both
  // halves are drawn, and classic faces get a dividing line.
  if (glyph == GBS_PAIR) {
    if (upperPressed) {
      drawFace(upper, true);
    } else if (lowerPressed) {
      drawFace(lower, true);
    } else {
      drawFace(upper, false);
      drawFace(lower, false);
      if (!flat) {
        painter.setPen(QPen(ToQColor(face), 1));
        // The dividing line runs across the middle, one pixel in from each side.
        painter.drawLine(r.left() + 1, r.top() + half, r.right() - 1, r.top() + half);
      }
    }
  } else {
    // A single glyph uses the whole rect and is pressed only through GBS_PRESSED.
    drawFace(r, upperPressed);
  }

  const bool pressed = upperPressed || lowerPressed;
  COLORREF glyphColor;
  if (!flat) {
    glyphColor = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  } else if (pressed) {
    glyphColor = RGB(240, 240, 240);
  } else if (disabled) {
    glyphColor = GetSysColor(COLOR_GRAYTEXT);
  } else {
    glyphColor = hot ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNTEXT);
  }
  // A pressed classic glyph moves one pixel right and down; flat glyphs sit one lower.
  const int dx = (!flat && pressed) ? 1 : 0;
  const int dy = (flat || pressed) ? 1 : 0;
  painter.setPen(QPen(ToQColor(glyphColor), 1));
  // For r (0, 0, 16, 20) the centre is (8, 10), before the pressed or flat offsets.
  const int cx = r.left() + r.width() / 2 + dx;
  const int cy = r.top() + r.height() / 2 + dy;
  switch (glyph) {
    case GBS_UP:
      // The up triangle has its tip at cy - 2 and the down one at cy + 1. Both rows run from cy -
      // 2 to cy + 1, so the two glyphs cover the same band.
      DrawTriangle(painter, cx, cy - 2, 4, false);
      break;
    case GBS_DOWN:
      DrawTriangle(painter, cx, cy + 1, 4, true);
      break;
    case GBS_PAIR:
      // For a height of 20 and dy 0, the upper triangle's rows run from y 4 to 6 and the lower
      // one's from 16 back to 14.
      DrawTriangle(painter, cx, r.top() + r.height() / 4 - 1 + dy, 3, false);
      DrawTriangle(painter, cx, r.top() + r.height() * 3 / 4 + 1 + dy, 3, true);
      break;
    case GBS_ELLIPSIS: {
      const int left = (pressed || flat) ? 2 : 1;
      // The text is bottom-aligned, and its bottom extends by dy, so flat or pressed dots sit one
      // pixel lower and one further right.
      painter.drawText(r.adjusted(left, 0, 0, dy), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                       QStringLiteral("..."));
      break;
    }
    case GBS_CROSS: {
      painter.setPen(QPen(ToQColor(glyphColor), 2));
      // The cross spans the middle third. For a 15 by 15 rect at the origin, both lines run
      // between 5 and 10 on each axis.
      const int x1 = r.left() + r.width() / 3 + dx, x2 = r.left() + r.width() * 2 / 3 + dx;
      const int y1 = r.top() + r.height() / 3 + dy, y2 = r.top() + r.height() * 2 / 3 + dy;
      painter.drawLine(x1, y1, x2, y2);
      painter.drawLine(x1, y2, x2, y1);
      break;
    }
    default:
      break;
  }
  painter.restore();
}

// Runs a local event loop until the left button is released or the tracking is cancelled. It
// returns 0 when there is no window or when Begin refuses, and otherwise returns Finish's result.
unsigned CGlyphButton::TrackClick(QWidget* window, const QPoint& point, unsigned repeatId) {
  GlyphClickTracking tracking;
  if (!window) return 0;
  const Rect button = FromQRect(m_rect);
  if (!tracking.Begin(m_style, button, {point.x(), point.y()}, QWidget::mouseGrabber() != nullptr)) return 0;
  // base is the style without either pressed bit. It is what redraw adds to, and what m_style
  // becomes again at the end.
  const auto base = static_cast<uint16_t>(m_style & ~(GBS_PRESSED | GBS_LOWER_PRESSED));
  auto redraw = [&] {
    m_style = static_cast<uint16_t>(tracking.DrawStyle(base));
    window->repaint(m_rect);
  };
  redraw();
  // Grabbing the mouse keeps moves and releases outside the window coming in.
  window->grabMouse();

  QEventLoop loop;
  bool released = false;
  QTimer repeat;
  if (repeatId != 0) {
    QObject::connect(&repeat, &QTimer::timeout, [&] {
      // Fires only while the pointer is inside the pressed part. The lower half uses the high 16
      // bits of repeatId and the rest use the low 16, so 0x00020001 gives 2 for the lower half and
      // 1 otherwise.
      if (tracking.Pressed() && onRepeat) onRepeat(tracking.IsLowerHalf() ? repeatId >> 16 : repeatId & 0xFFFF);
    });
    repeat.start(kGlyphRepeatPeriodMs);
  }
  // Installed on the whole application, so every widget's mouse and key events are swallowed while
  // the button is held. Ungrab and deactivation of this window end the loop but are passed on.
  EventFilterFunction filter([&](QObject* watched, QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        // The event may be addressed to another widget, so its global position is mapped into the
        // window.
        const QPoint p = window->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (tracking.MoveTo({p.x(), p.y()})) redraw();
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          released = true;
          loop.quit();
        }
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) loop.quit();
        return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) loop.quit();
        return true;  // other keys are dropped while the button is held
      case QEvent::KeyRelease:
        return true;
      case QEvent::UngrabMouse:
      case QEvent::WindowDeactivate:
        if (watched == window || watched == window->window()) loop.quit();
        return false;
      default:
        return false;
    }
  });
  qApp->installEventFilter(&filter);
  loop.exec();
  qApp->removeEventFilter(&filter);
  // The grab is released only if this window still holds it.
  if (QWidget::mouseGrabber() == window) window->releaseMouse();
  repeat.stop();
  const unsigned result = tracking.Finish(released);
  // m_style is reset after every ending, release or cancel alike, so the pressed look never stays.
  m_style = base;
  window->repaint(m_rect);
  return result;
}

void CGlyphButton::TrackHover(QWidget* window, const QPoint& point) {
  // Only flat buttons take a hot state.
  if (!window || !(m_style & GBS_FLAT)) return;
  unsigned style = m_style;
  switch (TrackHoverStep(style, m_rect.contains(point))) {
    case HoverChange::Entered: {
      // On entry, a timer checks whether the cursor has left the window without a move inside it.
      // If so, a synthetic move is posted, so the owner calls this method again with a point
      // outside.
      hoverTimer_ = std::make_unique<QTimer>();
      QPointer<QWidget> target(window);
      QObject::connect(hoverTimer_.get(), &QTimer::timeout, [target] {
        // The pointer left the window without a move inside it: tell the owner.
        if (!target || QApplication::widgetAt(QCursor::pos()) == target) return;
        const QPoint global = QCursor::pos();
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, target->mapFromGlobal(global), global,
                                                            Qt::NoButton, Qt::NoButton, Qt::NoModifier));
      });
      hoverTimer_->start(kGlyphHoverPeriodMs);
      m_style = static_cast<uint16_t>(style);
      window->repaint(m_rect);
      break;
    }
    case HoverChange::Left:
      // Destroying the timer stops the checks. update, unlike repaint, lets the redraw wait for
      // the next paint.
      hoverTimer_.reset();
      m_style = static_cast<uint16_t>(style);
      window->update(m_rect);
      break;
    case HoverChange::None:
      break;
  }
}

}  // namespace kv::ui
