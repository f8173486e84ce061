// Message boxes for the driver's dialogs.
#include "dialogs/message_box.h"

#include <QMessageBox>

#include "benchcore/agdi.h"
#include "ui/message_box_caption.h"

namespace benchcore::dialogs {

// Returns AG_DIALOG_OK only when OK is pressed. Cancel or closing the box gives AG_DIALOG_CANCEL.
int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, uint32_t flags) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  // Only the icon bits are compared, so the button bits do not disturb the switch. Any other icon
  // value gives no icon.
  switch (flags & 0xF0) {
    case AG_BOX_ICON_STOP: box.setIcon(QMessageBox::Critical); break;
    case AG_BOX_ICON_QUESTION: box.setIcon(QMessageBox::Question); break;
    case AG_BOX_ICON_WARNING: box.setIcon(QMessageBox::Warning); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  // Any flags with the AG_BOX_OK_CANCEL bits set get both buttons. All other flags get OK alone.
  if (flags & AG_BOX_OK_CANCEL) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  box.setDefaultButton(QMessageBox::Ok);
  kv::ui::FitCaption(box);
  return box.exec() == QMessageBox::Ok ? AG_DIALOG_OK : AG_DIALOG_CANCEL;
}

}  // namespace benchcore::dialogs
