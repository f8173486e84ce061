// The page bar's painting and mouse handling.
#include "outlook_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "ui/dialog_units.h"

namespace kv::tokenforge {

// The icon is centred across the bar and starts 15 pixels below the item's top. For example, with
// width 100 and iconSize 32 it lands at x 34.
QRect OutlookBarGeometry::IconRect(const QRect& item, int width) const {
  return QRect((width - iconSize) / 2, item.top() + 15, iconSize, iconSize);
}

QRect OutlookBarGeometry::TextRect(const QRect& item) const {
  return QRect(QPoint(item.left() + 7, item.top() + 52), QPoint(item.right() - 7, item.bottom()));
}

// QRect's point form includes both corners, hence the -1. With width 100 and iconSize 32, left is
// 32 and right is 67, giving a box 36 wide and 2 pixels wider than the icon on each side.
QRect OutlookBarGeometry::EdgeRect(const QRect& item, int width) const {
  const int left = (width - iconSize - 4) / 2;
  return QRect(QPoint(left, item.top() + 13), QPoint(left + iconSize + 4 - 1, item.bottom() - 14));
}

BarEdge EntryEdge(bool selected, bool hover, bool pressed, bool current) {
  if (selected && hover) return pressed || current ? BarEdge::Sunken : BarEdge::Raised;
  return current ? BarEdge::Sunken : BarEdge::None;
}

// The colours start from the palette's Shadow and Base until SetColors replaces them. The item
// height follows the style's large icon size.
COutlookBar::COutlookBar(QWidget* parent)
    : QWidget(parent),
      geometry_{QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize)},
      background_(palette().color(QPalette::Shadow)),
      text_(palette().color(QPalette::Base)) {
  // Mouse tracking delivers mouseMoveEvent without a button held, so hovering alone moves the
  // selection.
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  // The text band is 12 pixels high: the bar's font fits it.
  QFont font = ui::DialogFont();
  font.setPixelSize(12);
  setFont(font);
}

int COutlookBar::AddItem(const QString& text, int index, const QIcon& icon) {
  // Out-of-range indices append: with 3 entries, index -1 or 7 both insert at 3.
  const int at = index < 0 || index > Count() ? Count() : index;
  items_.insert(items_.begin() + at, ContentItem{icon, at, text});
  // After a middle insert, every stored index is renumbered to match its position in items_.
  for (int i = 0; i < Count(); ++i) items_[static_cast<size_t>(i)].index = i;
  update();
  return at;
}

void COutlookBar::SetColors(const QColor& background, const QColor& text) {
  background_ = background;
  text_ = text;
  update();
}

void COutlookBar::SetCurrentPage(int index) {
  currentPage_ = index;
  // repaint draws synchronously, unlike the queued update used elsewhere.
  repaint();  // at once, as the page changes
}

QRect COutlookBar::ItemRect(int index) const {
  // Entries stack at ItemHeight intervals: with iconSize 32, entry 2 spans y 128 to 191.
  return QRect(0, index * geometry_.ItemHeight(), width(), geometry_.ItemHeight());
}

BarEdge COutlookBar::EdgeOf(int index) const {
  return EntryEdge(index == selection_, hover_, pressed_, index == currentPage_);
}

int COutlookBar::EntryAt(const QPoint& point) const {
  if (point.x() < 0 || point.x() >= width() || point.y() < 0) return -1;
  // For example, y 130 with height 64 gives entry 2. Points below the last entry yield -1.
  const int index = point.y() / geometry_.ItemHeight();
  return index < Count() ? index : -1;
}

void COutlookBar::Select(int index) {
  selection_ = index;
  update();
}

void COutlookBar::paintEvent(QPaintEvent*) {
  // Qt paints into a back buffer and shows it in one transfer, as the bar wants.
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  painter.setFont(font());
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Shadow);
  for (int i = 0; i < Count(); ++i) {
    const QRect item = ItemRect(i);
    const ContentItem& entry = items_[static_cast<size_t>(i)];
    entry.icon.paint(&painter, geometry_.IconRect(item, width()));
    painter.setPen(text_);
    const QRect band = geometry_.TextRect(item);
    // Text too long for the band ends in an ellipsis instead of wrapping or spilling.
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(entry.text, Qt::ElideRight, band.width()));
    const BarEdge edge = EdgeOf(i);
    if (edge == BarEdge::None) continue;
    const QRect r = geometry_.EdgeRect(item, width());
    // A one-pixel 3-D edge: light over dark for a raised one, the other way for sunken.
    const QColor topLeft = edge == BarEdge::Raised ? light : dark;
    const QColor bottomRight = edge == BarEdge::Raised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
}

void COutlookBar::mouseMoveEvent(QMouseEvent* event) {
  lastPoint_ = event->position().toPoint();
  hover_ = true;
  const int index = EntryAt(lastPoint_);
  // Over empty space or outside, the previous selection stays; only a different real entry
  // replaces it.
  if (index >= 0 && index != selection_) Select(index);
  update();
}

void COutlookBar::leaveEvent(QEvent*) {
  hover_ = false;
  // While the button is held, leaving keeps the selection, so a release outside still reports that
  // entry.
  if (!pressed_) Select(-1);
  update();
}

void COutlookBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  // The selection is reselected only to schedule a repaint with the sunken edge.
  Select(selection_);
}

void COutlookBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  Select(selection_);
  // The emitted value is the remembered selection, not the entry under the release point. It is -1
  // only when none is selected.
  emit EntryClicked(selection_);
}

}  // namespace kv::tokenforge
