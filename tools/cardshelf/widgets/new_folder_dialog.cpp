// The new-folder dialog: ID, size and the two PINs of a folder to be made.
#include <QLineEdit>
#include <QPushButton>

#include "cardshelf/dialog_checks.h"
#include "cardshelf/user_port.h"
#include "dialog_layout.h"
#include "folder_file_dialogs.h"
#include "ui/pin_field.h"

namespace kv::cardshelf {
// The four fields start from the members' initial ID, size and PINs. The PIN fields are limited to
// the lengths of their PINs.
CNewFolderDialog::CNewFolderDialog(UserPort& port, QWidget* parent) : QDialog(parent), m_port(port) {
  DialogLayout layout(this, "创建目录", 206, 80);
  okButton = layout.Button("确定", 149, 7, 50, 14);
  auto* cancel = layout.Button("取消", 149, 24, 50, 14);
  layout.Label("目录ID(HEX):", 7, 9, 62, 8);
  idEdit = layout.Edit(72, 7, 52, 12, 4);
  layout.Label("目录大小(字节):", 7, 27, 62, 8);
  sizeEdit = layout.Edit(72, 25, 52, 12);
  layout.Label("开发商口令:", 7, 45, 62, 8);
  devPinEdit = layout.Edit(72, 43, 127, 12);
  layout.Label("用户口令:", 7, 63, 62, 8);
  userPinEdit = layout.Edit(72, 61, 52, 12);
  okButton->setDefault(true);

  idEdit->setText(QStringLiteral("0001"));
  sizeEdit->setText(QString::number(m_size));
  devPinEdit->setText(QString::fromStdString(m_devPin));
  userPinEdit->setText(QString::fromStdString(m_userPin));
  AttachHexFilter(idEdit);
  ui::LimitPinField(devPinEdit, kDevPinLength);
  ui::LimitPinField(userPinEdit, kUserPinLength);
  connect(okButton, &QPushButton::clicked, this, &CNewFolderDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Unlike the file check, no header size takes part in checking a folder.
void CNewFolderDialog::OnOK() {
  const DialogCheck check =
      CheckNewFolder(idEdit->text().toStdString(), sizeEdit->text().toStdString(), m_freeBytes);
  if (!check.accepted) {
    m_port.Tell(check.message);
    if (check.correctedSize) sizeEdit->setText(QString::number(*check.correctedSize));
    (ParseUnsignedField(sizeEdit->text().toStdString()) ? idEdit : sizeEdit)->setFocus();
    return;
  }
  m_folderId = check.id;
  m_size = check.size;
  // CheckNewFolder does not check the PINs; they are taken as typed.
  m_devPin = devPinEdit->text().toStdString();
  m_userPin = userPinEdit->text().toStdString();
  accept();
}

}  // namespace kv::cardshelf
