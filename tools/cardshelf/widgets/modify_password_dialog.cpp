// The PIN dialog: a folder's developer and user PINs, characters hidden.
#include <QLineEdit>
#include <QPushButton>

#include "dialog_layout.h"
#include "folder_file_dialogs.h"

namespace kv::cardshelf {

CModifyPasswordDialog::CModifyPasswordDialog(QWidget* parent) : QDialog(parent) {
  DialogLayout layout(this, "修改当前目录的密码", 186, 64);
  devPinEdit = layout.Edit(66, 8, 112, 12, 24);
  userPinEdit = layout.Edit(66, 26, 112, 12, 8);
  okButton = layout.Button("确定", 72, 44, 50, 14);
  auto* cancel = layout.Button("取消", 128, 44, 50, 14);
  layout.Label("开发商口令：", 8, 10, 56, 8);
  layout.Label("用户口令：", 8, 28, 56, 8);
  devPinEdit->setEchoMode(QLineEdit::Password);
  userPinEdit->setEchoMode(QLineEdit::Password);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CModifyPasswordDialog::SetDevPin(const std::string& pin) { devPinEdit->setText(QString::fromStdString(pin)); }
void CModifyPasswordDialog::SetUserPin(const std::string& pin) { userPinEdit->setText(QString::fromStdString(pin)); }
std::string CModifyPasswordDialog::GetDevPin() const { return devPinEdit->text().toStdString(); }
std::string CModifyPasswordDialog::GetUserPin() const { return userPinEdit->text().toStdString(); }

void CModifyPasswordDialog::SetRootFlag(bool root) {
  setWindowTitle(QString::fromUtf8(root ? "修改根目录的密码" : "修改当前目录的密码"));
}

}  // namespace kv::cardshelf
