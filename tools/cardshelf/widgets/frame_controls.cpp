// The frame's bars from the shared controls.
#include "frame_controls.h"

#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>
#include <cstdio>

#include "icons.h"
#include "ui/alpha_toolbar.h"
#include "ui/cool_dialog_bar.h"
#include "ui/menu_bar.h"
#include "ui/toolbar_resource.h"

namespace kv::cardshelf {
namespace {

constexpr int kImageWidth = 32;
constexpr int kImageHeight = 31;

// The toolbar bitmap: one picture per button, side by side.
QImage ToolbarStrip(const std::vector<unsigned>& commands) {
  int images = 0;
  for (unsigned id : commands) images += id != 0 ? 1 : 0;
  QImage strip(kImageWidth * images, kImageHeight, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  int index = 0;
  for (unsigned id : commands) {
    if (id == 0) continue;
    painter.drawPixmap(index++ * kImageWidth, 0, ToolbarIcon(static_cast<int>(id)).pixmap(kImageWidth, kImageHeight));
  }
  return strip;
}

// Keeps a band's grip as it is drawn but takes away what it does: a press on the band's
// own surface (its grip; the band's items are widgets of their own) starts no drag, and
// the pointer over the grip keeps its usual shape.
class InertGrip : public QObject {
 public:
  explicit InertGrip(QToolBar* band) : QObject(band) { band->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
      case QEvent::HoverMove:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

kv::ui::CMenuBar* CreateMenuBarControl(QMainWindow* frame, const kv::ui::MenuTemplate& menu) {
  auto* bar = new kv::ui::CMenuBar;
  if (!bar->Create(frame, 0) || !bar->LoadMenuBar(menu, 1)) {
    std::fprintf(stderr, "Failed to create menubar\n");
    delete bar;
    return nullptr;
  }
  // The first band shows its grip, but it keeps its row above the toolbar's.
  new InertGrip(bar);
  frame->addToolBar(Qt::TopToolBarArea, bar);
  frame->addToolBarBreak(Qt::TopToolBarArea);
  return bar;
}

kv::ui::CAlphaToolBar* CreateToolBarControl(QMainWindow* frame, const std::vector<unsigned>& commands) {
  auto* bar = new kv::ui::CAlphaToolBar;
  bar->Create(frame, kv::ui::AFX_IDW_TOOLBAR);
  const std::vector<uint8_t> description = kv::ui::BuildToolbarResource({kImageWidth, kImageHeight, commands});
  if (!bar->LoadToolBar(description, ToolbarStrip(commands), 1)) {
    std::fprintf(stderr, "Failed to create toolbar\n");
    delete bar;
    return nullptr;
  }
  bar->SetSizes(QSize(42, 40), QSize(32, 32));
  // The band keeps its row below the menu bar: it is not dragged into another row, to
  // another side of the frame or out of it.
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setAllowedAreas(Qt::TopToolBarArea);
  frame->addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

kv::ui::CCoolDialogBar* CreateDialogBar(QMainWindow* frame, const QString& title, QWidget* content) {
  using namespace kv::ui;
  auto* bar = new CCoolDialogBar;
  if (!bar->Create(frame, content, title,
                   WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC)) {
    std::fprintf(stderr, "Failed to create VFS bar\n");
    delete bar;
    return nullptr;
  }
  // Docking is enabled, but the frame never docks the bar: it stays at the frame's left.
  bar->EnableDocking(CBRS_ALIGN_ANY);
  return bar;
}

}  // namespace kv::cardshelf
