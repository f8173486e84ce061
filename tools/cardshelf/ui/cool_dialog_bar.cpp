// CCoolDialogBar: a QDockWidget whose frame widget hosts the dialog inside borders and a
// sizing edge laid out by CoolBarGeometry, and tracks the edge while it is dragged.
#include "ui/cool_dialog_bar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

#include "event_filter_function.h"
#include "ui/draw.h"

namespace kv::ui {

namespace {

// The halftone tracker drawn over the frame while the bar or its edge is dragged: filled
// (an edge) or as an outline `outline` pixels wide (a whole bar).
class HalftoneTracker : public QWidget {
 public:
  // The tracker ignores the mouse and gets no background fill, so only the halftone covers what
  // lies beneath.
  HalftoneTracker(QWidget* parent, int outline) : QWidget(parent), outline_(outline) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QBrush halftone(QColor(64, 64, 64), Qt::Dense4Pattern);
    const QRect r = rect();
    if (outline_ <= 0) {
      painter.fillRect(r, halftone);
      return;
    }
    // Four bands, each outline_ pixels wide, run along the edges. With outline 3 on a 100 by 40
    // rect the bottom band covers rows 37 to 39.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), outline_), halftone);
    painter.fillRect(QRect(r.left(), r.bottom() - outline_ + 1, r.width(), outline_), halftone);
    painter.fillRect(QRect(r.left(), r.top(), outline_, r.height()), halftone);
    painter.fillRect(QRect(r.right() - outline_ + 1, r.top(), outline_, r.height()), halftone);
  }

 private:
  int outline_;
};

// This band width is passed to DockSideForDrop when a moved bar is dropped.
constexpr int kDockBand = 32;

DockSide SideOfStyle(unsigned style) {
  // Top wins over bottom, and bottom over right. A style with no alignment bit gives Left.
  if (style & CBRS_ALIGN_TOP) return DockSide::Top;
  if (style & CBRS_ALIGN_BOTTOM) return DockSide::Bottom;
  if (style & CBRS_ALIGN_RIGHT) return DockSide::Right;
  return DockSide::Left;
}

// The frame's client area with a bar that sits in no dock bar: the bar on the side its
// alignment names, what the frame showed there before in the rest. Several such bars
// nest, the first created outermost.
class BarSite : public QWidget {
 public:
  BarSite(CCoolDialogBar* bar, DockSide side, QWidget* inner) {
    const bool horizontal = IsHorizontalSide(side);
    // A top or bottom bar stacks with the inner widget vertically; a left or right bar sits beside
    // it.
    layout_ = new QBoxLayout(horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // A left or top bar goes before the inner widget and any other bar goes after it.
    const bool first = side == DockSide::Left || side == DockSide::Top;
    if (first) layout_->addWidget(bar);
    // A missing inner widget is replaced by an empty one, and stretch 1 gives the inner widget all
    // spare space so the bar keeps its size.
    layout_->addWidget(inner != nullptr ? inner : new QWidget, 1);
    if (!first) layout_->addWidget(bar);
  }
  QWidget* Inner() const {
    for (int i = 0; i < layout_->count(); ++i) {
      QWidget* w = layout_->itemAt(i)->widget();
      // The inner widget is the first widget in the layout that is not a bar.
      if (w != nullptr && dynamic_cast<CCoolDialogBar*>(w) == nullptr) return w;
    }
    return nullptr;
  }
  // Puts what `wrap` makes of the inner widget (a site holding it) in its place.
  void WrapInner(const std::function<QWidget*(QWidget*)>& wrap) {
    QWidget* inner = Inner();
    const int index = layout_->indexOf(inner);
    layout_->removeWidget(inner);
    // The new site goes in at the old index with the same stretch, so the outer bar stays on its
    // side.
    layout_->insertWidget(index, wrap(inner), 1);
  }

 private:
  QBoxLayout* layout_;
};

// Lays `bar` out beside the main window's central widget.
void PlaceBeside(QMainWindow* main, CCoolDialogBar* bar, DockSide side) {
  // The first bar turns the central widget into a site. Later bars descend to the innermost site
  // and wrap its inner widget, so earlier bars stay outermost.
  auto* outer = dynamic_cast<BarSite*>(main->centralWidget());
  if (outer == nullptr) {
    QWidget* central = main->takeCentralWidget();
    main->setCentralWidget(new BarSite(bar, side, central));
    return;
  }
  while (auto* next = dynamic_cast<BarSite*>(outer->Inner())) outer = next;
  outer->WrapInner([bar, side](QWidget* inner) { return new BarSite(bar, side, inner); });
}

Qt::DockWidgetArea AreaOfSide(DockSide side) {
  switch (side) {
    case DockSide::Top:
      return Qt::TopDockWidgetArea;
    case DockSide::Bottom:
      return Qt::BottomDockWidgetArea;
    case DockSide::Right:
      return Qt::RightDockWidgetArea;
    default:
      return Qt::LeftDockWidgetArea;
  }
}

}  // namespace

// The bar's whole area below its (empty) title: borders, sizing edge and the dialog.
class CoolBarFrame : public QWidget {
 public:
  explicit CoolBarFrame(CCoolDialogBar* bar) : QWidget(bar), bar_(bar) {
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The frame fills its background with the button colour.
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
  }

  QSize sizeHint() const override {
    const CoolBarGeometry& g = bar_->geometry_;
    // The hint comes from the stored size for the current orientation. A bar on no side, floating
    // or in a site, uses the floating size.
    switch (bar_->Side()) {
      case DockSide::Top:
      case DockSide::Bottom:
        return QSize(g.horizontalSize.cx, g.horizontalSize.cy);
      case DockSide::Left:
      case DockSide::Right:
        return QSize(g.verticalSize.cx, g.verticalSize.cy);
      case DockSide::None:
        break;
    }
    return QSize(g.floatingSize.cx, g.floatingSize.cy);
  }
  QSize minimumSizeHint() const override {
    const Size m = bar_->geometry_.minDockedSize;
    return QSize(m.cx, m.cy);
  }

 protected:
  // The dialog is refitted to the client insets on every resize.
  void resizeEvent(QResizeEvent*) override { bar_->Relayout(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const DockSide side = bar_->Side();
    const unsigned style = bar_->geometry_.BorderStyle(side, bar_->barStyle_);
    const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
    if (side != DockSide::None) {
      // Borders on every side but the sizing edge's: a shadow line outside, a light one in.
      const QRect r = rect();
      auto line = [&](unsigned bit, QPoint a, QPoint b, QPoint inward) {
        if (!(style & bit)) return;
        painter.setPen(shadow);
        painter.drawLine(a, b);
        painter.setPen(light);
        painter.drawLine(a + inward, b + inward);
      };
      line(CBRS_BORDER_LEFT, r.topLeft(), r.bottomLeft(), {1, 0});
      line(CBRS_BORDER_TOP, r.topLeft(), r.topRight(), {0, 1});
      // The right and bottom lines start one pixel in, so the second line, offset by inward, lands
      // on the last column or row.
      line(CBRS_BORDER_RIGHT, r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), {1, 0});
      line(CBRS_BORDER_BOTTOM, r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), {0, 1});
    }
    const QRect edge = bar_->SizingEdgeRect();
    // An empty edge rect draws nothing.
    if (!edge.isEmpty()) {
      // The edge drawn raised: light top and left, shadow bottom and right.
      painter.fillRect(edge, palette().color(QPalette::Button));
      painter.setPen(light);
      painter.drawLine(edge.topLeft(), edge.topRight());
      painter.drawLine(edge.topLeft(), edge.bottomLeft());
      painter.setPen(shadow);
      painter.drawLine(edge.bottomLeft(), edge.bottomRight());
      painter.drawLine(edge.topRight(), edge.bottomRight());
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A press on the sizing edge takes priority over moving the bar.
    if (event->button() == Qt::LeftButton && bar_->SizingEdgeRect().contains(event->position().toPoint())) {
      bar_->BeginEdgeDrag(event->position().toPoint());
      return;
    }
    // Only a bar on a dock side is moved by dragging its frame; a bar on no side ignores the
    // press.
    if (event->button() == Qt::LeftButton && bar_->Side() != DockSide::None) {
      bar_->BeginMove(event->globalPosition().toPoint());
      return;
    }
    // The bar handles its mouse itself: nothing reaches the dock widget's own edge
    // resizing and dragging.
    event->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    // While a drag runs the frame holds the mouse grab, so every move arrives here in frame
    // coordinates.
    if (bar_->IsTracking()) {
      bar_->MoveEdgeDrag(p);
      return;
    }
    if (bar_->IsMoving()) {
      bar_->Move(event->globalPosition().toPoint());
      return;
    }
    if (bar_->SizingEdgeRect().contains(p)) {
      // A top or bottom bar is sized through its height, hence the vertical cursor.
      setCursor(bar_->IsHorizontal() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    } else {
      unsetCursor();
    }
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (bar_->IsTracking() && event->button() == Qt::LeftButton) {
      bar_->EndEdgeDrag(true);
      return;
    }
    if (bar_->IsMoving() && event->button() == Qt::LeftButton) {
      bar_->EndMove(true, event->globalPosition().toPoint());
      return;
    }
    event->accept();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape reaches the frame because the frame takes focus when a drag begins.
    if (bar_->IsTracking() && event->key() == Qt::Key_Escape) {
      bar_->EndEdgeDrag(false);
      return;
    }
    if (bar_->IsMoving() && event->key() == Qt::Key_Escape) {
      bar_->EndMove(false, QPoint());
      return;
    }
    QWidget::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    // Losing the grab cancels whichever drag is running.
    if (event->type() == QEvent::UngrabMouse && bar_->IsTracking()) bar_->EndEdgeDrag(false);
    if (event->type() == QEvent::UngrabMouse && bar_->IsMoving()) bar_->EndMove(false, QPoint());
    return QWidget::event(event);
  }

 private:
  CCoolDialogBar* bar_;
};

CCoolDialogBar::CCoolDialogBar(QWidget* parent) : QDockWidget(parent) {
  frame_ = new CoolBarFrame(this);
  setWidget(frame_);
  // A zero-height title widget hides the dock widget's caption.
  emptyTitle_ = new QWidget(this);  // the docked bar draws no caption
  emptyTitle_->setFixedHeight(0);
  setTitleBarWidget(emptyTitle_);
  // The bar starts without dock features; Dock turns them on.
  SetDockFeatures(false);
  connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    // A floating bar lives in a small frame with a caption and sizable edges.
    setTitleBarWidget(floating ? nullptr : emptyTitle_);
    // On floating, the bar gets back its caption and last floating size. Docking again drops the
    // caption.
    if (floating) resize(geometry_.floatingSize.cx, geometry_.floatingSize.cy);
    Relayout();
  });
  connect(this, &QDockWidget::dockLocationChanged, this, [this] {
    // A move to another dock area reapplies the stored size for that area's orientation.
    ApplyDockedSize();
    Relayout();
  });
}

CCoolDialogBar::~CCoolDialogBar() {
  // The filter is removed before the unique_ptr destroys it, so the application never calls into a
  // deleted filter.
  if (captureWatch_) qApp->removeEventFilter(captureWatch_.get());
  // The dialog belongs to its owner; leave it out of the bar's children.
  if (dialog_ && dialog_->parent() == frame_) dialog_->setParent(nullptr);
}

bool CCoolDialogBar::Create(QWidget* parent, QWidget* dialog, const QString& title, unsigned style) {
  if (!parent || !dialog) return false;
  // Fixed and dynamic sizing exclude each other; only the CBRS_ALL bits of the style are kept.
  if ((style & CBRS_SIZE_FIXED) && (style & CBRS_SIZE_DYNAMIC)) return false;
  barStyle_ = style & CBRS_ALL;
  setWindowTitle(title);
  setObjectName(title);
  dialog_ = dialog;
  // A dialog that was explicitly resized keeps that size; otherwise its size hint is used.
  const QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
  geometry_.InitFromDialog({size.width(), size.height()});
  dialog->setParent(frame_);
  dialog->show();
  // A bar in no dock bar keeps the size its side gives it: its own width on the left or
  // right, its own height at the top or bottom.
  const DockSide side = SideOfStyle(style);
  // These fixed sizes hold the bar to its side's size until Dock lifts them.
  if (IsHorizontalSide(side)) {
    setFixedHeight(geometry_.horizontalSize.cy);
  } else {
    setFixedWidth(geometry_.verticalSize.cx);
  }
  // Inside a main window the bar is laid out beside the central widget. Under any other parent it
  // becomes a plain child as tall as the parent, with its vertical width.
  site_ = qobject_cast<QMainWindow*>(parent);
  if (site_) {
    PlaceBeside(site_, this, side);
  } else {
    setParent(parent);
    resize(geometry_.verticalSize.cx, parent->height());
  }
  // Visibility follows the WS_VISIBLE bit of the style.
  setVisible(style & WS_VISIBLE);
  Relayout();
  return true;
}

bool CCoolDialogBar::DockingEnabled(DockSide side) const {
  switch (side) {
    case DockSide::Top:
      // Each side is allowed only by its alignment bit in dockingStyle_. The None side is never
      // allowed.
      return dockingStyle_ & CBRS_ALIGN_TOP;
    case DockSide::Bottom:
      return dockingStyle_ & CBRS_ALIGN_BOTTOM;
    case DockSide::Left:
      return dockingStyle_ & CBRS_ALIGN_LEFT;
    case DockSide::Right:
      return dockingStyle_ & CBRS_ALIGN_RIGHT;
    case DockSide::None:
      break;
  }
  return false;
}

void CCoolDialogBar::SetDockFeatures(bool docked) {
  setFeatures(docked ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                     : QDockWidget::NoDockWidgetFeatures);
}

bool CCoolDialogBar::Dock(DockSide side) {
  QMainWindow* main = DockSite();
  if (!main || !DockingEnabled(side)) return false;
  // Whether the bar was shown is kept across addDockWidget.
  const bool visible = !isHidden();
  // This undoes the fixed height or width that Create set.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  docked_ = true;
  SetDockFeatures(true);
  main->addDockWidget(AreaOfSide(side), this);
  setVisible(visible);
  ApplyDockedSize();
  Relayout();
  return true;
}

DockSide CCoolDialogBar::Side() const {
  QMainWindow* main = DockSite();
  // A bar has a side only when Dock placed it in a main window and it is not floating.
  if (!main || !docked_ || isFloating()) return DockSide::None;
  // dockWidgetArea takes a non-const pointer, hence the cast.
  switch (main->dockWidgetArea(const_cast<CCoolDialogBar*>(this))) {
    case Qt::TopDockWidgetArea:
      return DockSide::Top;
    case Qt::BottomDockWidgetArea:
      return DockSide::Bottom;
    case Qt::LeftDockWidgetArea:
      return DockSide::Left;
    case Qt::RightDockWidgetArea:
      return DockSide::Right;
    default:
      return DockSide::None;
  }
}

QSize CCoolDialogBar::CalcFixedLayout(bool stretch) const {
  const QMainWindow* main = DockSite();
  const QSize site = main ? main->size() : QSize();
  // A bar in no dock bar is laid out as one docked at the left.
  const DockSide side = isFloating() ? DockSide::None : docked_ ? Side() : DockSide::Left;
  // The main window's size less 4 pixels is passed as the room across and down; an 800 by 600
  // window gives 796 and 596.
  const Size s = geometry_.CalcFixedLayout(side, stretch, {site.width() - 4, 0}, {0, site.height() - 4});
  return QSize(s.cx, s.cy);
}

QRect CCoolDialogBar::SizingEdgeRect() const {
  // The edge is in frame coordinates, matching the frame's mouse events.
  return ToQRect(geometry_.SizingEdge(Side(), {frame_->width(), frame_->height()}));
}

QRect CCoolDialogBar::ClientRect() const {
  const Rect in = geometry_.ClientInsets(Side());
  const QRect client = frame_->rect().adjusted(in.left, in.top, -in.right, -in.bottom);
  // The client rect is computed in the frame, then moved into the bar's coordinates.
  return QRect(frame_->mapTo(this, client.topLeft()), client.size());
}

QRect CCoolDialogBar::TrackerRect() const { return tracker_ ? tracker_->geometry() : QRect(); }

void CCoolDialogBar::Relayout() {
  if (dialog_) {
    const Rect in = geometry_.ClientInsets(Side());
    // The dialog is a child of the frame, so the insets are applied in frame coordinates here.
    dialog_->setGeometry(frame_->rect().adjusted(in.left, in.top, -in.right, -in.bottom));
  }
  frame_->updateGeometry();
  frame_->update();
}

void CCoolDialogBar::ApplyDockedSize() {
  QMainWindow* main = DockSite();
  const DockSide side = Side();
  if (!main || side == DockSide::None) return;
  if (IsHorizontalSide(side)) {
    // resizeDocks sets the height of a top or bottom bar and the width of a left or right one.
    main->resizeDocks({this}, {geometry_.horizontalSize.cy}, Qt::Vertical);
  } else {
    main->resizeDocks({this}, {geometry_.verticalSize.cx}, Qt::Horizontal);
  }
}

bool CCoolDialogBar::event(QEvent* event) {
  if (event->type() == QEvent::Resize && isFloating()) {
    // The user sized the floating frame: remember it for the next time it floats.
    geometry_.floatingSize = {frame_->width(), frame_->height()};
  }
  // Deactivation cancels an edge drag but not a move.
  if (event->type() == QEvent::WindowDeactivate && IsTracking()) EndEdgeDrag(false);
  return QDockWidget::event(event);
}

void CCoolDialogBar::BeginEdgeDrag(const QPoint& framePoint) {
  QMainWindow* main = DockSite();
  if (!main || IsTracking() || moving_) return;
  const QRect edge = SizingEdgeRect();
  // QRect's right and bottom are inclusive, so 1 is added for exclusive bounds: QRect(10,0,4,50)
  // becomes 10,0,14,50.
  drag_.Begin(Side(), {edge.left(), edge.top(), edge.right() + 1, edge.bottom() + 1});
  // If drag_ declines to begin, nothing is grabbed and no tracker is made.
  if (!drag_.IsTracking()) return;
  // The tracker is a child of the main window. trackerOrigin_ shifts frame-coordinate rects into
  // the main window's coordinates.
  trackerOrigin_ = frame_->mapTo(main, QPoint(0, 0));
  tracker_ = new HalftoneTracker(main, 0);
  const Rect t = drag_.Tracker();
  // The tracker is drawn one pixel inside the rect on every side.
  tracker_->setGeometry(ToQRect(t).translated(trackerOrigin_).adjusted(1, 1, -1, -1));
  tracker_->show();
  tracker_->raise();
  frame_->grabMouse();
  frame_->setFocus(Qt::MouseFocusReason);
  WatchCapture();
  // The first move puts the tracker at the pressed point at once.
  MoveEdgeDrag(framePoint);
}

void CCoolDialogBar::WatchCapture() {
  // Another window taking the mouse ends the drag: the next mouse event then goes to a
  // grabber other than the bar.
  captureWatch_ = std::make_unique<EventFilterFunction>([this](QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
                       type == QEvent::MouseButtonRelease || type == QEvent::UngrabMouse;
    // Events are ignored while the frame still holds the grab. The filter never consumes an event.
    if (!mouse || QWidget::mouseGrabber() == frame_) return false;
    if (IsTracking()) EndEdgeDrag(false);
    if (IsMoving()) EndMove(false, QPoint());
    return false;
  });
  qApp->installEventFilter(captureWatch_.get());
}

void CCoolDialogBar::StopWatchingCapture() {
  if (!captureWatch_) return;
  qApp->removeEventFilter(captureWatch_.get());
  // The watch may be the caller: it goes once its event is done.
  captureWatch_.release()->deleteLater();
}

void CCoolDialogBar::BeginMove(const QPoint& global) {
  QMainWindow* main = DockSite();
  if (!main || moving_ || IsTracking()) return;
  moving_ = true;
  movePress_ = global;
  // moveStart_ holds the bar's rect in main-window coordinates, the base for the tracker's
  // position.
  moveStart_ = QRect(mapTo(main, QPoint(0, 0)), size());
  frame_->grabMouse();
  frame_->setFocus(Qt::MouseFocusReason);
  WatchCapture();
}

void CCoolDialogBar::Move(const QPoint& global) {
  QMainWindow* main = DockSite();
  if (!moving_ || !main) return;
  const QPoint delta = global - movePress_;
  if (!tracker_) {
    // No tracker appears until the pointer travels the start-drag distance. A short click leaves
    // moved false, and EndMove then changes nothing.
    if (delta.manhattanLength() < QApplication::startDragDistance()) return;
    // A moved bar is shown as a 3-pixel halftone outline.
    tracker_ = new HalftoneTracker(main, 3);
    tracker_->show();
  }
  tracker_->setGeometry(moveStart_.translated(delta));
  tracker_->raise();
}

void CCoolDialogBar::EndMove(bool accept, const QPoint& global) {
  if (!moving_ || ending_) return;
  // ending_ blocks reentry, since releasing the grab sends UngrabMouse, which calls the end
  // methods again.
  ending_ = true;
  moving_ = false;
  StopWatchingCapture();
  const bool moved = tracker_ != nullptr;
  delete tracker_;
  tracker_ = nullptr;
  if (QWidget::mouseGrabber() == frame_) frame_->releaseMouse();
  QMainWindow* main = DockSite();
  if (accept && moved && main) {
    const QPoint p = main->mapFromGlobal(global);
    // A drop on no side, or on a side whose docking is off, floats the bar.
    const DockSide side = DockSideForDrop({p.x(), p.y()}, {0, 0, main->width(), main->height()}, kDockBand);
    if (side == DockSide::None || !DockingEnabled(side)) {
      setFloating(true);
      // The floating bar is placed where the outline was: the start rect moved by the drag, turned
      // into global coordinates.
      move(moveStart_.translated(global - movePress_).topLeft() + main->mapToGlobal(QPoint(0, 0)));
      resize(geometry_.floatingSize.cx, geometry_.floatingSize.cy);
    } else {
      // Otherwise the bar docks on the dropped side at its stored size.
      main->addDockWidget(AreaOfSide(side), this);
      ApplyDockedSize();
    }
  }
  ending_ = false;
  Relayout();
}

void CCoolDialogBar::MoveEdgeDrag(const QPoint& framePoint) {
  // The tracker moves only when drag_ reports a change.
  if (!drag_.MoveTo({framePoint.x(), framePoint.y()}) || !tracker_) return;
  tracker_->setGeometry(ToQRect(drag_.Tracker()).translated(trackerOrigin_).adjusted(1, 1, -1, -1));
}

void CCoolDialogBar::EndEdgeDrag(bool accept) {
  if (!IsTracking() || ending_) return;
  // This is the same reentry guard as in EndMove.
  ending_ = true;
  StopWatchingCapture();
  QMainWindow* main = DockSite();
  const QSize site = main ? main->size() : QSize();
  // The drag result, the stored geometry and the main window's size go to drag_.End. When the drag
  // is accepted, the stored size is then applied to the dock.
  drag_.End(accept, geometry_, {site.width(), site.height()});
  delete tracker_;
  tracker_ = nullptr;
  if (QWidget::mouseGrabber() == frame_) frame_->releaseMouse();
  if (accept) ApplyDockedSize();
  ending_ = false;
  Relayout();
}

}  // namespace kv::ui
