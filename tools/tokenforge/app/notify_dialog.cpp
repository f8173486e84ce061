// The notice: three texts, a re-check on every device change, and the exit button.
#include "notify_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "hid_notification.h"
#include "presence_check.h"
#include "ui/dialog_units.h"

namespace kv::tokenforge {

CNotifyDialog::CNotifyDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  const ui::DialogUnits du(ui::DialogFont());
  setFont(ui::DialogFont());
  du.SizeDialog(this, 318, 67);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  du.Place(text_, 14, 10, 290, 28);
  // The notice answers no key: Enter and Escape leave it open, also while its one button has
  // the focus, so a stray Enter never ends the program. It is the kit's only button that
  // does not take Enter (ui::DialogButton); Space and the mouse press it.
  exitButton_ = new QPushButton(QStringLiteral("退出程序"), this);
  exitButton_->setAutoDefault(false);
  du.Place(exitButton_, 254, 45, 50, 14);
  // Ends the process at once with exit code 0.
  connect(exitButton_, &QPushButton::clicked, [] { std::exit(0); });
  setStyleSheet(QStringLiteral("kv--tokenforge--CNotifyDialog { border: 1px solid palette(shadow); }"));
}

int CNotifyDialog::exec() {
  RegisterHidNotification(this, [this](DeviceEvent event) {
    if (event == DBT_DEVNODES_CHANGED) CheckDevices();
  });
  CheckDevices();
  if (finished_) return QDialog::Rejected;
  return QDialog::exec();
}

QString CNotifyDialog::Text() const { return text_->text(); }

void CNotifyDialog::CheckDevices() {
  KVContext context{};
  const TokenPresence presence = CheckTokenPresence(context);
  if (presence == TokenPresence::OneUsable) {
    Finish();
  } else {
    text_->setText(PresenceNoticeText(presence));
  }
  CloseIfOpen(context);
}

void CNotifyDialog::Finish() {
  finished_ = true;
  QDialog::reject();
}

}  // namespace kv::tokenforge
