// Message boxes with the icon, caption and buttons that the wizard asks for.
#include "qt_user_prompts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include "ui/message_box_caption.h"

namespace kv::projgen {

MessageAnswer QtUserPrompts::Show(const Message& message) {
  // Parented to the prompts' widget, which may be null, so the box centres on the dialog when one
  // is given.
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(message.caption));
  box.setText(QString::fromStdString(message.text));
  // Each of the four MessageIcon values has its own QMessageBox icon.
  switch (message.icon) {
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
  }
  // The standard buttons are set first, so that button() finds them and their labels can be
  // replaced.
  switch (message.buttons) {
    case MessageButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.button(QMessageBox::Ok)->setText("确定");
      break;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.button(QMessageBox::Ok)->setText("确定");
      box.button(QMessageBox::Cancel)->setText("取消");
      break;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // The "&Y" and "&N" make Alt+Y and Alt+N press the buttons.
      box.button(QMessageBox::Yes)->setText("是(&Y)");
      box.button(QMessageBox::No)->setText("否(&N)");
      break;
  }
  kv::ui::FitCaption(box);
  // exec returns the standard button that closed the box; Yes, No and Cancel map one to one.
  switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return message.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
  }
}

}  // namespace kv::projgen
