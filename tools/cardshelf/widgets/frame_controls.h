// The frame's bars, created in one place: the menu bar, the toolbar and the docking
// dialog bar. Plain Qt controls serve until the shared alpha toolbar, menu bar and
// docking bar take their places here.
#pragma once

#include <QString>

class QDockWidget;
class QMainWindow;
class QMenuBar;
class QToolBar;
class QWidget;

namespace kv::cardshelf {

QMenuBar* CreateMenuBarControl(QMainWindow* frame);
// Button size 42x40, images 32x32, tooltips; fixed in place.
QToolBar* CreateToolBarControl(QMainWindow* frame);
// A bar titled `title` hosting `content`, docked left, movable to every side.
QDockWidget* CreateDialogBar(QMainWindow* frame, const QString& title, QWidget* content);

}  // namespace kv::cardshelf
