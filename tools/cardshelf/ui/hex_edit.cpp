// CHexEdit: Qt events in, HexEditLogic calls out, and the paint plan turned into pixels.
#include "ui/hex_edit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "platform/text_codec.h"

namespace kv::ui {

namespace {

bool IsMovingKey(int key, HexKey& out) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      out = HexKey::Tab;
      return true;
    case Qt::Key_Left:
      out = HexKey::Left;
      return true;
    case Qt::Key_Right:
      out = HexKey::Right;
      return true;
    case Qt::Key_Up:
      out = HexKey::Up;
      return true;
    case Qt::Key_Down:
      out = HexKey::Down;
      return true;
    case Qt::Key_Home:
      out = HexKey::Home;
      return true;
    case Qt::Key_End:
      out = HexKey::End;
      return true;
    case Qt::Key_PageUp:
      out = HexKey::PageUp;
      return true;
    case Qt::Key_PageDown:
      out = HexKey::PageDown;
      return true;
    case Qt::Key_Backspace:
      out = HexKey::Backspace;
      return true;
    default:
      return false;
  }
}

// A key pressed with Alt or the logo key (Meta) held, Ctrl+Alt among them: a system key, as
// the platform the kit comes from has it, which types no character, moves nothing and
// leaves the window its mnemonics (Alt+letter of buttons and menus). AltGr is no Alt here:
// X11 and Wayland report it as a level of its own, so the characters it makes on the
// user's layout arrive without Alt and are typed.
bool IsSystemKey(const QKeyEvent& key) { return key.modifiers() & (Qt::AltModifier | Qt::MetaModifier); }

}  // namespace

CHexEdit::CHexEdit(HexEditBuild build, QWidget* parent)
    : QAbstractScrollArea(parent), logic_(build, &clipboard_) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::TabFocus);  // a left press takes the focus itself
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->installEventFilter(this);
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CHexEdit::OnScrollBarAction);
  logic_.SetClientSize(viewport()->width(), viewport()->height());
}

CHexEdit::~CHexEdit() = default;

int CHexEdit::SetData(const uint8_t* data, int length) {
  const int result = logic_.SetData(data, length);
  if (result == 0 && logic_.Policy().setDataTakesFocus) setFocus(Qt::OtherFocusReason);
  Sync();
  return result;
}

int CHexEdit::SetDataLength(int length) {
  const int result = logic_.SetDataLength(length);
  Sync();
  return result;
}

int CHexEdit::GetData(uint8_t* buffer, int capacity) const { return logic_.GetData(buffer, capacity); }

void CHexEdit::SetOptions(bool showAddress, bool showHex, bool showChars, bool wideAddress) {
  logic_.SetOptions(showAddress, showHex, showChars, wideAddress);
  Sync();
}

void CHexEdit::SetBytesPerRow(int count) {
  logic_.SetBytesPerRow(count);
  Sync();
}

void CHexEdit::SetSel(int anchor, int end) {
  logic_.SetSel(anchor, end);
  Sync();
}

std::pair<int, int> CHexEdit::GetSel() const { return logic_.GetSel(); }

void CHexEdit::SetReadOnly(bool readOnly) { logic_.SetReadOnly(readOnly); }

bool CHexEdit::IsReadOnly() const { return logic_.IsReadOnly(); }

void CHexEdit::ScrollIntoView(int offset) {
  logic_.ScrollIntoView(offset);
  Sync();
}

void CHexEdit::RequestLayout() {
  logic_.RequestLayout();
  Sync();
}

void CHexEdit::InsertValue(std::span<const uint8_t> value) {
  logic_.InsertValue(value);
  Sync();
}

void CHexEdit::copy() { RunCommand(ID_EDIT_COPY); }
void CHexEdit::cut() { RunCommand(ID_EDIT_CUT); }
void CHexEdit::paste() { RunCommand(ID_EDIT_PASTE); }
void CHexEdit::clear() { RunCommand(ID_EDIT_CLEAR); }
void CHexEdit::selectAll() { RunCommand(ID_EDIT_SELECT_ALL); }

void CHexEdit::RunCommand(int command) {
  if (const int kind = InsertKindOfCommand(command)) {
    emit insertValueRequested(kind);
    return;
  }
  logic_.OnCommand(command);
  Sync();
}

void CHexEdit::Sync() {
  SyncScrollBar();
  viewport()->update();
}

void CHexEdit::SyncScrollBar() {
  // The logic keeps the scroll bar's figures as a range with a page; a Qt scroll bar's
  // maximum is the last position the page can start at.
  const HexScrollBar bar = logic_.ScrollBar();
  QScrollBar* scrollBar = verticalScrollBar();
  const QSignalBlocker blocker(scrollBar);
  scrollBar->setRange(bar.minimum, std::max(bar.minimum, bar.maximum - std::max(bar.page - 1, 0)));
  scrollBar->setPageStep(std::max(bar.page, 1));
  scrollBar->setSingleStep(1);
  scrollBar->setValue(bar.position);
}

bool CHexEdit::event(QEvent* event) {
  // Tab and Shift+Tab switch the column here, before the window moves the focus on with
  // them; Ctrl+Tab and Ctrl+Shift+Tab move the focus instead, as in Qt's own editors that
  // take Tab.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !IsSystemKey(*key)) {
      if (key->modifiers() & Qt::ControlModifier) {
        const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        QAbstractScrollArea::focusNextPrevChild(!backwards);
      } else {
        keyPressEvent(key);
      }
      return true;
    }
  }
  // Every key belongs to the editor, also those a window would take as shortcuts; system
  // keys (IsSystemKey) are the window's, for its mnemonics and menus.
  if (event->type() == QEvent::ShortcutOverride) {
    if (!IsSystemKey(*static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool CHexEdit::eventFilter(QObject* watched, QEvent* event) {
  // The wheel turned over the scroll bar moves the view as over the editor.
  if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void CHexEdit::OnScrollBarAction(int action) {
  QScrollBar* scrollBar = verticalScrollBar();
  HexScroll request = HexScroll::Other;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      request = HexScroll::LineUp;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      request = HexScroll::LineDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      request = HexScroll::PageUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      request = HexScroll::PageDown;
      break;
    case QAbstractSlider::SliderMove:
      request = HexScroll::Thumb;
      break;
    default:
      break;
  }
  logic_.OnVScroll(request, scrollBar->sliderPosition());
  // The position the slider was about to take is replaced by the editor's own.
  scrollBar->setSliderPosition(logic_.ScrollBar().position);
  viewport()->update();
}

void CHexEdit::scrollContentsBy(int, int) { viewport()->update(); }

void CHexEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  logic_.SetClientSize(viewport()->width(), viewport()->height());
  // Windows here can be resized by the user: the page follows the new height, so every
  // row shown can be reached by the mouse and the caret.
  logic_.RequestLayout();
}

void CHexEdit::paintEvent(QPaintEvent*) {
  const QFontMetrics metrics(font());
  logic_.SetClientSize(viewport()->width(), viewport()->height());
  const PaintPlan plan = logic_.Paint({metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()});

  const qreal ratio = viewport()->devicePixelRatioF();
  const QSize size = viewport()->size();
  if (buffer_.size() != size * ratio) {
    buffer_ = QImage(size * ratio, QImage::Format_RGB32);
    buffer_.setDevicePixelRatio(ratio);
  }
  const QPalette& pal = palette();
  auto toColour = [&pal](const PaintColour& c) -> QColor {
    switch (c.role) {
      case PaintColour::Highlight:
        return pal.color(QPalette::Highlight);
      case PaintColour::HighlightText:
        return pal.color(QPalette::HighlightedText);
      case PaintColour::Window:
        return pal.color(QPalette::Base);
      case PaintColour::WindowText:
        return pal.color(QPalette::Text);
      case PaintColour::Fixed:
        break;
    }
    return QColor(c.r, c.g, c.b);
  };
  {
    QPainter painter(&buffer_);
    painter.setFont(font());
    for (const PaintFill& f : plan.fills) painter.fillRect(f.x, f.y, f.width, f.height, toColour(f.colour));
    for (const PaintText& t : plan.texts) {
      const int width = static_cast<int>(t.text.size()) * plan.charWidth;
      if (t.background) painter.fillRect(t.x, t.y, width, plan.charHeight, toColour(*t.background));
      painter.setPen(toColour(t.foreground));
      // Each character in its own cell: a font whose advance is not a whole pixel would
      // otherwise drift out of the columns the layout measured.
      for (size_t i = 0; i < t.text.size(); ++i) {
        painter.drawText(t.x + static_cast<int>(i) * plan.charWidth, t.y + metrics.ascent(), QString(QLatin1Char(t.text[i])));
      }
    }
  }
  QPainter window(viewport());
  window.drawImage(0, 0, buffer_);
  const HexCaret caret = logic_.Caret();
  if (caret.visible && hasFocus()) {
    window.setCompositionMode(QPainter::CompositionMode_Difference);
    window.fillRect(caret.x, caret.y, caret.width, caret.height, Qt::white);
  }
  window.end();

  SyncScrollBar();  // a layout at this paint may have changed the scroll bar's range
}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
  if (IsSystemKey(*event)) {
    event->ignore();  // on to the window, which has no use for it either
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  HexKey key;
  if (IsMovingKey(event->key(), key)) logic_.OnKeyDown(key, shift || event->key() == Qt::Key_Backtab, ctrl);

  // The characters the key types, in the ANSI code page. Ctrl with a letter types its
  // control character; Delete and keys with Ctrl otherwise type nothing. Shift+Tab types
  // the tab character (ignored), whatever text the platform gives its key.
  if (ctrl) {
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
      logic_.OnChar(static_cast<uint8_t>(event->key() - Qt::Key_A + 1), true);
  } else if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backtab) {
    TypeText(event->text(), ctrl);
  }
  event->accept();
  Sync();
}

void CHexEdit::TypeText(const QString& text, bool ctrl) {
  for (char32_t c : text.toUcs4()) {
    const auto ansi = platform::Utf8ToGbk(QString::fromUcs4(&c, 1).toStdString());
    const std::string bytes = ansi ? *ansi : std::string("?");
    for (char b : bytes) logic_.OnChar(static_cast<uint8_t>(b), ctrl);
  }
}

void CHexEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;  // back from the context menu
  logic_.OnFocusIn();
  viewport()->update();
}

void CHexEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;  // the context menu is open
  logic_.OnFocusOut();
  viewport()->update();
}

void CHexEdit::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    dragPending_ = logic_.OnLeftPress(p.x(), p.y(), shift);
    pressPoint_ = p;
  } else if (event->button() == Qt::RightButton) {
    if (logic_.OnRightPress(p.x(), p.y(), shift)) ShowContextMenu(event->globalPosition().toPoint());
  }
  event->accept();
  Sync();
}

void CHexEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->position().toPoint();
  if (dragPending_ && (p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    dragPending_ = false;
    logic_.OnDragStart();
  }
  logic_.OnMouseMove(p.x(), p.y());
  Sync();
}

void CHexEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragPending_ = false;
}

void CHexEdit::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CHexEdit::wheelEvent(QWheelEvent* event) {
  logic_.OnWheel(event->angleDelta().y());
  event->accept();
  Sync();
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();  // the menu belongs to the right press; the menu key shows nothing
}

void CHexEdit::ShowContextMenu(const QPoint& position) {
  if (!menu_) menu_ = std::make_unique<QMenu>();
  menu_->clear();
  for (const HexEditMenuItem& item : logic_.ContextMenu()) {
    if (item.command == 0) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(QString::fromStdString(item.text));
    action->setEnabled(item.enabled);
    const int command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
  }
  menu_->popup(position);
}

}  // namespace kv::ui
