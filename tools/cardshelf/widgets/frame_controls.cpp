// The frame's bars as Qt controls.
#include "frame_controls.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

namespace kv::cardshelf {

QMenuBar* CreateMenuBarControl(QMainWindow* frame) {
  auto* bar = new QMenuBar(frame);
  frame->setMenuBar(bar);
  return bar;
}

QToolBar* CreateToolBarControl(QMainWindow* frame) {
  auto* bar = new QToolBar(frame);
  bar->setObjectName(QStringLiteral("toolbar"));
  bar->setIconSize(QSize(32, 32));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setStyleSheet(QStringLiteral("QToolButton { min-width: 38px; min-height: 36px; }"));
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
