// The frame's bars as Qt controls.
#include "frame_controls.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "icons.h"
#include "ui/alpha_toolbar.h"
#include "ui/toolbar_resource.h"

namespace kv::cardshelf {

QMenuBar* CreateMenuBarControl(QMainWindow* frame) {
  auto* bar = new QMenuBar(frame);
  frame->setMenuBar(bar);
  return bar;
}

kv::ui::CAlphaToolBar* CreateToolBarControl(QMainWindow* frame, const std::vector<unsigned>& commands) {
  constexpr int kWidth = 32, kHeight = 31;
  int images = 0;
  for (unsigned id : commands) images += id != 0 ? 1 : 0;
  QImage strip(kWidth * images, kHeight, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  {
    QPainter painter(&strip);
    int index = 0;
    for (unsigned id : commands) {
      if (id == 0) continue;
      painter.drawPixmap(index++ * kWidth, 0, ToolbarIcon(static_cast<int>(id)).pixmap(kWidth, kHeight));
    }
  }
  auto* bar = new kv::ui::CAlphaToolBar;
  bar->Create(frame, kv::ui::AFX_IDW_TOOLBAR);
  const std::vector<uint8_t> description = kv::ui::BuildToolbarResource({kWidth, kHeight, commands});
  if (!bar->LoadToolBar(description, strip, 1)) {
    std::fprintf(stderr, "Failed to create toolbar\n");
    delete bar;
    return nullptr;
  }
  bar->SetSizes(QSize(42, 40), QSize(32, 32));
  bar->setMovable(false);
  frame->addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

QDockWidget* CreateDialogBar(QMainWindow* frame, const QString& title, QWidget* content) {
  auto* bar = new QDockWidget(title, frame);
  bar->setObjectName(QStringLiteral("vfsInfoBar"));
  bar->setAllowedAreas(Qt::AllDockWidgetAreas);
  bar->setWidget(content);
  frame->addDockWidget(Qt::LeftDockWidgetArea, bar);
  return bar;
}

}  // namespace kv::cardshelf
