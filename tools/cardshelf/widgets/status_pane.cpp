// Status-bar panes that give way in a narrow window and cut their text to fit.
#include "status_pane.h"

#include <QPainter>
#include <QStyle>

namespace kv::cardshelf {

// The Preferred policy lets the layout shrink the pane below its size hint, down to
// minimumSizeHint.
CStatusPane::CStatusPane(int width, QWidget* parent) : QLabel(parent), m_width(width) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize CStatusPane::sizeHint() const {
  const QSize text = QLabel::sizeHint();
  // With m_width 0, the label's own hint is used.
  return m_width > 0 ? QSize(m_width, text.height()) : text;
}

QSize CStatusPane::minimumSizeHint() const {
  // The minimum width is just the two frame edges, so the pane can shrink until no text is left.
  // The height stays the label's.
  const int frame = 2 * frameWidth();
  return QSize(frame, QLabel::minimumSizeHint().height());
}

QString CStatusPane::ShownText() const {
  // In a very narrow pane the room can go negative, so it is clamped to 0 before eliding.
  const int room = contentsRect().width() - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

void CStatusPane::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the sunken frame
  QPainter painter(this);
  painter.setClipRect(contentsRect());
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // The elided ShownText is drawn inside the clip rectangle in place of QLabel's own painting, so
  // the text stays within the pane.
  style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

// The dynamic_cast lets callers read panes and plain labels alike.
QString ShownStatusText(const QLabel& label) {
  if (const auto* pane = dynamic_cast<const CStatusPane*>(&label)) return pane->ShownText();
  return label.text();
}

}  // namespace kv::cardshelf
