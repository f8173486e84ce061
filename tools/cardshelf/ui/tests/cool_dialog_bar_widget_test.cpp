// CCoolDialogBar on Qt's offscreen platform: sizes taken from the hosted dialog, the
// client area and sizing edge of each dock side, dragging the edge with its limits, a
// lost mouse discarding the drag, and a bar in no dock bar that keeps its place and size.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/cool_dialog_bar.h"

namespace kv::ui {
namespace {

constexpr unsigned kCardshelfStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC;

DockSide SideOf(unsigned align) {
  switch (align) {
    case CBRS_ALIGN_TOP: return DockSide::Top;
    case CBRS_ALIGN_BOTTOM: return DockSide::Bottom;
    case CBRS_ALIGN_RIGHT: return DockSide::Right;
    default: return DockSide::Left;
  }
}

// A main window with the bar docked on the side of `align`.
struct Frame {
  explicit Frame(unsigned align) {
    window.setCentralWidget(new QLabel("list"));
    window.resize(800, 600);
    dialog.resize(200, 300);
    EXPECT_TRUE(bar->Create(&window, &dialog, "VFS Info", (kCardshelfStyle & ~CBRS_ALIGN_ANY) | align));
    bar->EnableDocking(CBRS_ALIGN_ANY);
    EXPECT_TRUE(bar->Dock(SideOf(align)));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }
  ~Frame() { delete bar; }

  QWidget* BarFrame() const { return bar->widget(); }
  void Mouse(QEvent::Type type, QPoint p) { MouseAt(type, p, BarFrame()->mapToGlobal(p)); }
  void MouseAt(QEvent::Type type, QPoint p, QPoint global) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(p), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(BarFrame(), &event);
  }
  // Presses the bar's border and lets go at `to` (in the main window's coordinates).
  void MoveBar(QPoint to, bool escape = false) {
    // A point of the border that is not the sizing edge.
    const QPoint border(bar->Side() == DockSide::Right ? BarFrame()->width() - 2 : 1, 40);
    Mouse(QEvent::MouseButtonPress, border);
    const QPoint global = window.mapToGlobal(to);
    MouseAt(QEvent::MouseMove, BarFrame()->mapFromGlobal(global), global);
    EXPECT_TRUE(bar->IsMoving());
    if (escape) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(BarFrame(), &key);
    } else {
      MouseAt(QEvent::MouseButtonRelease, BarFrame()->mapFromGlobal(global), global);
    }
    QApplication::processEvents();
  }
  // Drags the sizing edge from its centre by (dx, dy).
  void DragEdge(int dx, int dy) {
    const QPoint start = bar->SizingEdgeRect().center() - BarFrame()->pos();
    Mouse(QEvent::MouseButtonPress, start);
    Mouse(QEvent::MouseMove, start + QPoint(dx, dy));
    Mouse(QEvent::MouseButtonRelease, start + QPoint(dx, dy));
    QApplication::processEvents();
  }

  QMainWindow window;
  QWidget dialog;
  CCoolDialogBar* bar = new CCoolDialogBar;
};

TEST(CoolDialogBarWidget, SizesComeFromTheHostedDialog) {
  Frame f(CBRS_ALIGN_LEFT);
  EXPECT_EQ(f.bar->Geometry().floatingSize, (Size{200, 300}));
  EXPECT_EQ(f.bar->Geometry().horizontalSize, (Size{200, 306}));
  EXPECT_EQ(f.bar->Geometry().verticalSize, (Size{206, 300}));
  EXPECT_EQ(f.bar->BarStyle(), CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC);
  EXPECT_EQ(f.bar->Side(), DockSide::Left);
  EXPECT_EQ(f.bar->width(), 206);
  EXPECT_EQ(f.bar->HostedDialog(), &f.dialog);
}

TEST(CoolDialogBarWidget, ClientAreaAndSizingEdgePerSide) {
  struct Case {
    unsigned align;
    DockSide side;
    QMargins insets;  // client area inside the bar's frame
  };
  const Case cases[] = {
      {CBRS_ALIGN_TOP, DockSide::Top, {4, 3, 3, 3}},
      {CBRS_ALIGN_BOTTOM, DockSide::Bottom, {4, 3, 3, 3}},
      {CBRS_ALIGN_LEFT, DockSide::Left, {3, 4, 3, 3}},
      {CBRS_ALIGN_RIGHT, DockSide::Right, {3, 4, 3, 3}},
  };
  for (const Case& c : cases) {
    Frame f(c.align);
    ASSERT_EQ(f.bar->Side(), c.side);
    const QRect frame(f.BarFrame()->pos(), f.BarFrame()->size());
    EXPECT_EQ(f.bar->ClientRect(), frame.marginsRemoved(c.insets)) << static_cast<int>(c.side);
    EXPECT_EQ(f.dialog.geometry(), QRect(QPoint(c.insets.left(), c.insets.top()), f.bar->ClientRect().size()));
    const QRect edge = f.bar->SizingEdgeRect();
    EXPECT_EQ(IsHorizontalSide(c.side) ? edge.height() : edge.width(), 3);
    // The edge is the side facing the frame's centre.
    switch (c.side) {
      case DockSide::Top:
        EXPECT_EQ(edge.bottom(), frame.height() - 1);
        break;
      case DockSide::Bottom:
        EXPECT_EQ(edge.top(), 0);
        break;
      case DockSide::Left:
        EXPECT_EQ(edge.right(), frame.width() - 1);
        break;
      default:
        EXPECT_EQ(edge.left(), 0);
    }
    f.Mouse(QEvent::MouseMove, edge.center() - f.BarFrame()->pos());
    EXPECT_EQ(f.BarFrame()->cursor().shape(), IsHorizontalSide(c.side) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  }
}

TEST(CoolDialogBarWidget, DraggingTheEdgeResizesWithinLimits) {
  {
    Frame f(CBRS_ALIGN_LEFT);
    f.DragEdge(50, 7);
    EXPECT_EQ(f.bar->Geometry().verticalSize.cx, 256);
    EXPECT_EQ(f.bar->width(), 256);
    f.DragEdge(0, 0);
    EXPECT_EQ(f.bar->Geometry().verticalSize.cx, 256);
    f.DragEdge(-600, 0);
    EXPECT_EQ(f.bar->Geometry().verticalSize.cx, 32);
    EXPECT_FALSE(f.bar->IsTracking());
  }
  {
    Frame f(CBRS_ALIGN_RIGHT);
    f.DragEdge(-50, 0);
    EXPECT_EQ(f.bar->Geometry().verticalSize.cx, 256);
  }
  {
    Frame f(CBRS_ALIGN_TOP);
    f.DragEdge(0, 40);
    EXPECT_EQ(f.bar->Geometry().horizontalSize.cy, 346);
  }
}

TEST(CoolDialogBarWidget, TrackerFollowsThePointerAndALostMouseDiscardsTheDrag) {
  Frame f(CBRS_ALIGN_LEFT);
  const QPoint start = f.bar->SizingEdgeRect().center() - f.BarFrame()->pos();
  f.Mouse(QEvent::MouseButtonPress, start);
  ASSERT_TRUE(f.bar->IsTracking());
  const QRect before = f.bar->TrackerRect();
  f.Mouse(QEvent::MouseMove, start + QPoint(60, 0));
  EXPECT_EQ(f.bar->TrackerRect(), before.translated(60, 0));
  QWidget other;
  other.grabMouse();  // another window takes the mouse and gets its next move
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&other, &move);
  other.releaseMouse();
  EXPECT_FALSE(f.bar->IsTracking());
  EXPECT_EQ(f.bar->TrackerRect(), QRect());
  EXPECT_EQ(f.bar->Geometry().verticalSize.cx, 206);
  EXPECT_EQ(f.bar->width(), 206);
}

TEST(CoolDialogBarWidget, DraggedByItsBorderTheBarDocksOrFloats) {
  Frame f(CBRS_ALIGN_LEFT);
  f.MoveBar({790, 300}, true);  // Escape: nothing changes
  EXPECT_FALSE(f.bar->IsMoving());
  EXPECT_EQ(f.bar->Side(), DockSide::Left);
  f.MoveBar({790, 300});
  EXPECT_EQ(f.bar->Side(), DockSide::Right);
  EXPECT_EQ(f.bar->width(), 206);
  f.MoveBar({400, 590});
  EXPECT_EQ(f.bar->Side(), DockSide::Bottom);
  EXPECT_EQ(f.bar->height(), 306);
  f.MoveBar({400, 300});  // the middle of the frame: the bar floats
  EXPECT_TRUE(f.bar->isFloating());
  EXPECT_EQ(f.bar->Side(), DockSide::None);
  EXPECT_TRUE(f.bar->SizingEdgeRect().isEmpty());
  EXPECT_EQ(f.bar->widget()->size(), QSize(200, 300));
}

TEST(CoolDialogBarWidget, PlainChildHasNoSizingEdge) {
  QWidget frame;
  frame.resize(600, 400);
  QWidget dialog;
  dialog.resize(200, 300);
  CCoolDialogBar bar;
  ASSERT_TRUE(bar.Create(&frame, &dialog, "VFS Info", kCardshelfStyle));
  EXPECT_EQ(bar.Side(), DockSide::None);
  EXPECT_TRUE(bar.SizingEdgeRect().isEmpty());
  EXPECT_EQ(bar.width(), 206);
  EXPECT_FALSE(bar.Dock(DockSide::Left));  // no main window: no dock bars
  bar.setParent(nullptr);
}

// A bar created in a main window and never docked: at the frame's left, as wide as its
// dialog plus edge and border, beside the central widget; pressing and dragging where a
// docked bar has its edge or border changes nothing.
TEST(CoolDialogBarWidget, ABarInNoDockBarKeepsItsPlaceAndWidth) {
  QMainWindow window;
  auto* list = new QLabel("list");
  window.setCentralWidget(list);
  window.resize(800, 600);
  QWidget dialog;
  dialog.resize(200, 300);
  auto* bar = new CCoolDialogBar;
  ASSERT_TRUE(bar->Create(&window, &dialog, "VFS Info", kCardshelfStyle));
  bar->EnableDocking(CBRS_ALIGN_ANY);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const int width = bar->Geometry().verticalSize.cx;
  ASSERT_EQ(width, 206);
  EXPECT_EQ(window.dockWidgetArea(bar), Qt::NoDockWidgetArea);
  EXPECT_EQ(bar->Side(), DockSide::None);
  EXPECT_FALSE(bar->isFloating());
  EXPECT_EQ(bar->features(), QDockWidget::NoDockWidgetFeatures);
  EXPECT_TRUE(bar->SizingEdgeRect().isEmpty());
  EXPECT_EQ(bar->CalcFixedLayout(false), QSize(width, window.height()));
  const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
  const QRect listRect(list->mapTo(&window, QPoint(0, 0)), list->size());
  EXPECT_EQ(barRect.left(), 0);
  EXPECT_EQ(barRect.width(), width);
  EXPECT_EQ(listRect.left(), width);
  EXPECT_EQ(barRect.height(), listRect.height());
  EXPECT_EQ(dialog.geometry(), QRect(0, 0, width, barRect.height()));

  // The right border, where a docked bar's edge is, and the bar's body: what is under the
  // pointer there is the bar (its dialog covers the rest), and dragging does nothing.
  for (const QPoint at : {QPoint(width - 1, 100), QPoint(width - 2, 40)}) {
    const QPoint inWindow = barRect.topLeft() + at;
    QWidget* target = window.childAt(inWindow);
    ASSERT_NE(target, nullptr);
    const QPoint p = target->mapFrom(&window, inWindow);
    QTest::mouseMove(target, p);
    EXPECT_NE(target->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, p);
    QMouseEvent drag(QEvent::MouseMove, QPointF(p + QPoint(150, 200)), target->mapToGlobal(QPointF(p + QPoint(150, 200))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drag);
    EXPECT_FALSE(bar->IsTracking());
    EXPECT_FALSE(bar->IsMoving());
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, p + QPoint(150, 200));
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
    EXPECT_NE(target->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(bar->width(), width);
    EXPECT_EQ(bar->mapTo(&window, QPoint(0, 0)), barRect.topLeft());
  }

  // A wider and lower frame: the bar keeps its width and takes the new height.
  window.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(bar->width(), width);
  EXPECT_EQ(bar->height(), list->height());
  // Hidden, it leaves its place to the list.
  bar->hide();
  QApplication::processEvents();
  EXPECT_EQ(list->mapTo(&window, QPoint(0, 0)).x(), 0);
}

TEST(CoolDialogBarWidget, DocksOnlyOnEnabledSides) {
  QMainWindow window;
  window.setCentralWidget(new QLabel("list"));
  QWidget dialog;
  dialog.resize(200, 300);
  auto* bar = new CCoolDialogBar;
  ASSERT_TRUE(bar->Create(&window, &dialog, "VFS Info", kCardshelfStyle));
  EXPECT_FALSE(bar->Dock(DockSide::Left));  // docking not enabled yet
  bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
  EXPECT_FALSE(bar->Dock(DockSide::Top));
  ASSERT_TRUE(bar->Dock(DockSide::Right));
  EXPECT_EQ(window.dockWidgetArea(bar), Qt::RightDockWidgetArea);
  EXPECT_EQ(bar->Side(), DockSide::Right);
}

TEST(CoolDialogBarWidget, CreateRefusesWhatItCannotHost) {
  QMainWindow window;
  QWidget dialog;
  CCoolDialogBar bar;
  EXPECT_FALSE(bar.Create(nullptr, &dialog, "x", kCardshelfStyle));
  EXPECT_FALSE(bar.Create(&window, nullptr, "x", kCardshelfStyle));
  EXPECT_FALSE(bar.Create(&window, &dialog, "x", kCardshelfStyle | CBRS_SIZE_FIXED));
}

}  // namespace
}  // namespace kv::ui
