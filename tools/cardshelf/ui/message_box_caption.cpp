// Message boxes widened to their caption through the width of their button row.
#include "ui/message_box_caption.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <algorithm>

namespace kv::ui {
namespace {

// The window's icon, the title-bar buttons (minimise, maximise, close) and the margins
// around them, as window systems draw them at the kit's font sizes.
constexpr int kTitleBarChrome = 130;

}  // namespace

int CaptionWidth(const QString& caption, const QFont& font) {
  QFont title = font;
  title.setBold(true);
  return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarChrome;
}

void FitCaption(QMessageBox& box) {
  // The button row spans the whole box, and the box makes itself as wide as its widest
  // row. The row outlives the box's own relayouts (a new icon or text), so its minimum
  // width stays in force.
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return;
  const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  const QFont& font = titleFont.pointSizeF() > box.font().pointSizeF() ? titleFont : box.font();
  const QMargins margins = box.layout() != nullptr ? box.layout()->contentsMargins() : QMargins();
  buttons->setMinimumWidth(std::max(0, CaptionWidth(box.windowTitle(), font) - margins.left() - margins.right()));
}

}  // namespace kv::ui
