// The controls' demo window: a frame laid out as the image manager's, with the menu bar
// and the toolbar in two bands, the "VFS Info" dock bar hosting a folder tree, a list,
// a row of glyph buttons and a status bar.
#pragma once

#include <QMainWindow>

class QListWidget;

namespace kv::ui {

class CAlphaToolBar;
class CCoolDialogBar;
class CMenuBar;

class ControlsDemoWindow : public QMainWindow {
 public:
  ControlsDemoWindow();

  CMenuBar* menuBar_ = nullptr;
  CAlphaToolBar* toolBar_ = nullptr;
  CCoolDialogBar* dialogBar_ = nullptr;
  QListWidget* list_ = nullptr;
};

}  // namespace kv::ui
