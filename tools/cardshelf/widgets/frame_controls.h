// The frame's bars, created in one place from the shared controls: the menu bar, the
// alpha toolbar and the docking dialog bar.
#pragma once

#include <QString>
#include <vector>

#include "ui/menu_template.h"

class QMainWindow;
class QWidget;

namespace kv::ui {
class CAlphaToolBar;
class CCoolDialogBar;
class CMenuBar;
}  // namespace kv::ui

namespace kv::cardshelf {

// Menu 128 as a band of the frame, in the first row. Its items have no images (check
// marks show in their place); its grip shows, but the band cannot be moved or floated.
// Null (after the trace line) when it cannot be made.
kv::ui::CMenuBar* CreateMenuBarControl(QMainWindow* frame, const kv::ui::MenuTemplate& menu);
// Toolbar 128 on a new band row: its buttons in order (0 a separator) with images 32 wide
// and 31 high, shown in 42x40 buttons at 32x32. It stays in that row: it cannot be moved
// or floated. Null when it cannot load its images.
kv::ui::CAlphaToolBar* CreateToolBarControl(QMainWindow* frame, const std::vector<unsigned>& commands);
// A bar titled `title` hosting `content` at the frame's left, beside its central widget
// (which must be set), as wide as `content` plus the bar's edge and border. It is in no
// dock bar: it has no sizing edge and cannot be moved or floated.
kv::ui::CCoolDialogBar* CreateDialogBar(QMainWindow* frame, const QString& title, QWidget* content);

}  // namespace kv::cardshelf
