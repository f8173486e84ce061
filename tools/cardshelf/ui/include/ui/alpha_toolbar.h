// CAlphaToolBar: a flat tool bar whose buttons come from a toolbar description (the
// command of each button, separators between) and whose images come from the bitmap of
// the same number through a CAlphaImageList: normal images, hot images while the mouse
// is over an enabled button, disabled images for disabled commands.
//
//   auto* toolbar = new CAlphaToolBar;
//   toolbar->Create(frame, AFX_IDW_TOOLBAR);
//   if (!toolbar->LoadToolBar(128, 1)) ...          // ":/kv/toolbar/128", ":/kv/bitmap/128"
//   connect(toolbar, &CAlphaToolBar::commandTriggered, frame, &Frame::OnCommand);
//   frame->addToolBar(toolbar);
#pragma once

#include <QAction>
#include <QImage>
#include <QSize>
#include <QToolBar>
#include <cstdint>
#include <span>
#include <string>

#include "ui/alpha_image_list.h"

namespace kv::ui {

inline constexpr unsigned AFX_IDW_TOOLBAR = 0xE800;

class CAlphaToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CAlphaToolBar(QWidget* parent = nullptr);
  ~CAlphaToolBar() override;

  // Makes the bar a flat child of `parent` with tool tips, known by `id`.
  bool Create(QWidget* parent, unsigned id);
  // Buttons and images from the program's resources (ToolbarResourcePath and
  // BitmapResourcePath of the same number). False, with LastError() saying why, when
  // either is missing or malformed; the bar then has no buttons.
  bool LoadToolBar(unsigned resourceId, int alphaMode);
  bool LoadToolBar(std::span<const uint8_t> description, const QImage& bitmap, int alphaMode);
  // Button size and image size; buttons start as the images plus (8, 7).
  void SetSizes(QSize button, QSize image);

  // The button's action of a command (null when the bar has none): programs set its
  // tool tip and status tip, enable, disable and check it.
  QAction* ButtonForCommand(unsigned commandId) const;
  static unsigned CommandOf(const QAction* action);
  unsigned Id() const { return id_; }
  const CAlphaImageList& ImageList() const { return images_; }
  const std::string& LastError() const { return lastError_; }

 signals:
  // A button was clicked.
  void commandTriggered(unsigned commandId);

 private:
  void ClearButtons();

  CAlphaImageList images_;
  unsigned id_ = 0;
  QSize buttonSize_;
  std::string lastError_;
};

}  // namespace kv::ui
