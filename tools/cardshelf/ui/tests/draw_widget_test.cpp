// The drawing helpers and window utilities on Qt: scoped painter state comes back, the
// buffered painter copies only its area, triangles land where they point, a glyph button
// reports a click only for a release over it, and hover and docked-parent tests.
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "ui/draw.h"
#include "ui/window_tools.h"

namespace kv::ui {
namespace {

// Each scoped helper sets painter state for its lifetime and puts back the previous pen, brush or
// font when it is destroyed.
TEST(DrawHelpers, ScopedStateComesBack) {
  QImage canvas(10, 10, QImage::Format_RGB32);
  QPainter painter(&canvas);
  painter.setPen(Qt::green);
  painter.setBrush(Qt::blue);
  const QFont before = painter.font();
  {
    CScopedPen pen(painter, RGB(255, 0, 0));
    // Constructed without a colour, the brush helper selects no brush, which makes filled shapes
    // hollow.
    CScopedBrush hollow(painter);
    EXPECT_EQ(painter.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    // Changing the colour while in scope still leaves the original green pen to be restored on
    // exit.
    pen.Color(RGB(1, 2, 3));
    EXPECT_EQ(pen.GetColor(), RGB(1, 2, 3));
    CScopedBoldFont bold(painter, true);
    EXPECT_EQ(painter.font().weight(), QFont::Bold);
    CScopedFont font(painter, QStringLiteral("Monospace"), RGB(9, 9, 9));
    EXPECT_EQ(font.GetTextColor(), RGB(9, 9, 9));
  }
  // Nested helpers changed the pen twice and the font twice, yet after the block all three match
  // what was set before it.
  EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
  EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
  EXPECT_EQ(painter.font(), before);
  {
    // The face already selected changes nothing, so nothing is put back either.
    CScopedFont same(painter, painter.font().family());
    // The face name reported is the face requested, which here is the one already in use.
    EXPECT_EQ(same.GetFaceName(), before.family());
  }
  EXPECT_EQ(painter.font(), before);
}

// The buffer painter draws into its own surface and copies back only its rectangle. QRect(5, 5, 5,
// 5) covers pixels 5 to 9, so pixels 4 and 10 stay white although the fill covered 20 x 20.
TEST(DrawHelpers, BufferedPainterCopiesItsAreaOnly) {
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter destination(&canvas);
    CBufferDC buffer(destination, QRect(5, 5, 5, 5));
    buffer.fillRect(0, 0, 20, 20, Qt::red);  // clipped to the area
  }
  EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(9, 9), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));
  {
    QPainter destination(&canvas);
    destination.setClipRect(QRect(12, 0, 3, 20));
    // With no rectangle given, the area comes from the destination's clip box, which covers
    // columns 12 to 14.
    CBufferDC buffer(destination);  // the clip box
    EXPECT_EQ(buffer.Area(), QRect(12, 0, 3, 20));
    buffer.fillRect(0, 0, 20, 20, Qt::blue);
  }
  EXPECT_EQ(canvas.pixelColor(12, 0), QColor(Qt::blue));
  EXPECT_EQ(canvas.pixelColor(11, 0), QColor(Qt::white));
}

TEST(DrawHelpers, TrianglePointsWhereAsked) {
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.setPen(Qt::black);
  // A height of 3 with true puts the apex at (10, 10) and widens by one pixel per side for each
  // row upward. Row 9 spans 9 to 11 and row 8 spans 8 to 12.
  DrawTriangle(painter, 10, 10, 3, true);
  painter.end();
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::black));  // the point
  EXPECT_EQ(canvas.pixelColor(8, 8), QColor(Qt::black));    // the base, two rows up
  EXPECT_EQ(canvas.pixelColor(12, 8), QColor(Qt::black));
  // The apex row holds a single pixel, and nothing is drawn below it.
  EXPECT_EQ(canvas.pixelColor(9, 10), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(10, 11), QColor(Qt::white));
}

// A window painting one glyph button.
class ButtonHost : public QWidget {
 public:
  // The 60 x 40 window holds a button covering x 10 to 29 and y 10 to 25, so (15, 15) is inside it
  // and (40, 30) is outside.
  ButtonHost() { resize(60, 40); }
  CGlyphButton button{GBS_DOWN | GBS_FLAT, QRect(10, 10, 20, 16)};

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    button.Draw(painter);
  }
};

// Builds a synthetic mouse event at a widget-local point. A release reports no buttons held, and
// the other event types report the given button as held.
void Send(QWidget* to, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event(type, QPointF(p), QPointF(to->mapToGlobal(p)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

// TrackClick waits for input until release or Escape, so each scenario's events are queued with a
// zero timer. That way they are delivered while the call is waiting.
TEST(GlyphButton, ReleaseOverTheButtonIsAClick) {
  ButtonHost host;
  host.show();
  unsigned pressedWhileHeld = 0;
  QTimer::singleShot(0, [&] {
    pressedWhileHeld = host.button.m_style & GBS_PRESSED;
    Send(&host, QEvent::MouseMove, {40, 30});  // out: drawn released
    Send(&host, QEvent::MouseMove, {15, 15});  // back in
    Send(&host, QEvent::MouseButtonRelease, {15, 15});
  });
  // A click returns the glyph bit with GBS_PRESSED. Afterwards the stored style is back to its
  // original bits and no widget holds the mouse grab.
  EXPECT_EQ(host.button.TrackClick(&host, {15, 15}), GBS_DOWN | GBS_PRESSED);
  EXPECT_TRUE(pressedWhileHeld);
  EXPECT_EQ(host.button.m_style, GBS_DOWN | GBS_FLAT);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

  QTimer::singleShot(0, [&] {
    Send(&host, QEvent::MouseMove, {40, 30});
    Send(&host, QEvent::MouseButtonRelease, {40, 30});
  });
  // Releasing outside the button is not a click and yields 0.
  EXPECT_EQ(host.button.TrackClick(&host, {15, 15}), 0u);

  QTimer::singleShot(0, [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&host, &escape);
  });
  // Escape cancels the tracking and yields 0.
  EXPECT_EQ(host.button.TrackClick(&host, {15, 15}), 0u);

  host.button.m_style |= GBS_DISABLED;
  // Nothing is queued here, so a disabled button has to return 0 without waiting for input.
  EXPECT_EQ(host.button.TrackClick(&host, {15, 15}), 0u);
}

TEST(GlyphButton, HoverMakesAFlatButtonHot) {
  ButtonHost host;
  host.show();
  // Hovering a flat button sets GBS_HOT, and a point inside the button then paints in the adjusted
  // highlight colour.
  host.button.TrackHover(&host, {15, 15});
  EXPECT_TRUE(host.button.m_style & GBS_HOT);
  const QImage hot = host.grab().toImage();
  EXPECT_EQ(FromQColor(hot.pixelColor(12, 12)), AdjustHls(GetSysColor(COLOR_HIGHLIGHT), 70, -57));
  host.button.TrackHover(&host, {50, 35});
  EXPECT_FALSE(host.button.m_style & GBS_HOT);
}

// OnMouseMove reports true only for the first move after Init or after a leave. A leave reported
// for another window is ignored and keeps the pointer counted as over.
TEST(WindowTools, HoverTrackerEntersOnceAndLeavesForItsWindow) {
  QWidget window, other;
  CMouseHoverTracker tracker;
  EXPECT_FALSE(tracker.OnMouseMove());  // before Init
  tracker.Init(&window, 1);
  EXPECT_TRUE(tracker.OnMouseMove());
  EXPECT_FALSE(tracker.OnMouseMove());
  EXPECT_FALSE(tracker.OnMouseLeave(&other));
  EXPECT_TRUE(tracker.IsOver());
  EXPECT_TRUE(tracker.OnMouseLeave());
  EXPECT_TRUE(tracker.OnMouseMove());
}

TEST(WindowTools, ParentInDockBar) {
  QMainWindow main;
  // The main window takes ownership of the widgets added to it, so these raw allocations are freed
  // with it.
  auto* toolbar = new QToolBar;
  main.addToolBar(toolbar);
  auto* inToolbar = new QWidget;
  toolbar->addWidget(inToolbar);
  auto* dock = new QDockWidget;
  auto* inDock = new QWidget;
  dock->setWidget(inDock);
  main.addDockWidget(Qt::LeftDockWidgetArea, dock);
  auto* central = new QWidget;
  auto* inCentral = new QWidget(central);
  main.setCentralWidget(central);
  // Widgets in a toolbar or a docked dock widget count as inside a dock bar. Central widgets, null
  // and a floating dock widget do not.
  EXPECT_TRUE(IsParentInDockBar(inToolbar));
  EXPECT_TRUE(IsParentInDockBar(inDock));
  EXPECT_FALSE(IsParentInDockBar(inCentral));
  EXPECT_FALSE(IsParentInDockBar(nullptr));
  dock->setFloating(true);
  EXPECT_FALSE(IsParentInDockBar(inDock));
}

}  // namespace
}  // namespace kv::ui
