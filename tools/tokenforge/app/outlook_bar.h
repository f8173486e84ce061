// The page bar: a vertical list of entries, each an icon over a text, drawn on the bar's
// colours with a raised edge around the icon of the entry under the mouse, and a sunken
// edge while the button is down on it or when it is the page shown. A click reports the
// entry under the mouse (-1 when the mouse has not rested on one) to the owner.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace kv::tokenforge {

// The drawing rules of one entry, independent of any window.
struct OutlookBarGeometry {
  int iconSize;  // the system icon size (square)

  int ItemHeight() const { return 2 * iconSize; }
  // Icon position in an item rectangle of bar width `width`.
  QRect IconRect(const QRect& item, int width) const;
  // The text band: top + 52, left + 7, right - 7.
  QRect TextRect(const QRect& item) const;
  // The edge around the icon: top + 13, bottom - 14, icon width + 4 wide, centred.
  QRect EdgeRect(const QRect& item, int width) const;
};

enum class BarEdge { None, Raised, Sunken };

// Which edge an entry gets: selected under the hovering mouse, raised (sunken while
// pressed or when it is the current page); otherwise sunken only for the current page.
BarEdge EntryEdge(bool selected, bool hover, bool pressed, bool current);

class COutlookBar : public QWidget {
  Q_OBJECT
 public:
  explicit COutlookBar(QWidget* parent);

  // Inserts an entry at `index` (past the end: at the tail); returns its list index.
  int AddItem(const QString& text, int index, const QIcon& icon);
  void SetColors(const QColor& background, const QColor& text);
  void SetCurrentPage(int index);

  int Count() const { return static_cast<int>(items_.size()); }
  QString ItemText(int index) const { return items_.at(static_cast<size_t>(index)).text; }
  QRect ItemRect(int index) const;
  int Selection() const { return selection_; }
  int CurrentPage() const { return currentPage_; }
  bool Hover() const { return hover_; }
  bool Pressed() const { return pressed_; }
  BarEdge EdgeOf(int index) const;
  const OutlookBarGeometry& Geometry() const { return geometry_; }

 signals:
  // The release of a click: the selected entry, or -1.
  void EntryClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct ContentItem {
    QIcon icon;
    int index;
    QString text;
  };
  int EntryAt(const QPoint& point) const;
  void Select(int index);

  std::vector<ContentItem> items_;
  OutlookBarGeometry geometry_;
  int currentPage_ = -1;
  int selection_ = -1;
  bool hover_ = true;
  bool pressed_ = false;
  QPoint lastPoint_;
  QColor background_;
  QColor text_;
};

}  // namespace kv::tokenforge
