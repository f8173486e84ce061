// The frame's bars, created in one place: the menu bar, the toolbar and the docking
// dialog bar. The toolbar is the shared alpha toolbar; the menu bar and the docking bar
// are plain Qt controls until the shared ones take their places here.
#pragma once

#include <QString>
#include <vector>

class QDockWidget;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace kv::ui {
class CAlphaToolBar;
}

namespace kv::cardshelf {

QMenuBar* CreateMenuBarControl(QMainWindow* frame);
// Toolbar 128: its buttons in order (0 a separator) with images 32 wide and 31 high,
// shown in 42x40 buttons at 32x32. Null when the bar cannot load its images.
kv::ui::CAlphaToolBar* CreateToolBarControl(QMainWindow* frame, const std::vector<unsigned>& commands);
// A bar titled `title` hosting `content`, docked left, movable to every side.
QDockWidget* CreateDialogBar(QMainWindow* frame, const QString& title, QWidget* content);

}  // namespace kv::cardshelf
