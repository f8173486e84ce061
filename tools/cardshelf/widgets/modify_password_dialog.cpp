// The PIN dialog: a folder's developer and user PINs, characters hidden, each field
// holding no more than its PIN's bytes.
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "dialog_layout.h"
#include "folder_file_dialogs.h"
#include "ui/pin_field.h"

namespace kv::cardshelf {
namespace {

// The width a password field needs to show `characters` hidden characters whole: the
// mask characters, the text margins, the caret and the frame.
int MaskedFieldWidth(const QLineEdit* edit, int characters) {
  QStyle* style = edit->style();
  const QChar mask(style->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  constexpr int kTextMargins = 2 * 2;  // the field keeps 2 pixels free on each side of its text
  return edit->fontMetrics().horizontalAdvance(QString(characters, mask)) + kTextMargins +
         style->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit) + 2 * option.lineWidth + 6;
}

}  // namespace

CModifyPasswordDialog::CModifyPasswordDialog(QWidget* parent) : QDialog(parent) {
  DialogLayout layout(this, "修改当前目录的密码", 186, 64);
  devPinEdit = layout.Edit(66, 8, 112, 12);
  userPinEdit = layout.Edit(66, 26, 112, 12);
  okButton = layout.Button("确定", 72, 44, 50, 14);
  auto* cancel = layout.Button("取消", 128, 44, 50, 14);
  layout.Label("开发商口令：", 8, 10, 56, 8);
  layout.Label("用户口令：", 8, 28, 56, 8);
  devPinEdit->setEchoMode(QLineEdit::Password);
  userPinEdit->setEchoMode(QLineEdit::Password);
  ui::LimitPinField(devPinEdit, kDevPinLength);
  ui::LimitPinField(userPinEdit, kUserPinLength);
  // A developer PIN's 24 characters show whole: where the font's mask character is wider
  // than the design allows for, the fields and the dialog grow, and the buttons keep
  // their place at the right edge.
  const int grow = std::max(0, MaskedFieldWidth(devPinEdit, kDevPinLength) - devPinEdit->width());
  if (grow > 0) {
    for (QLineEdit* edit : {devPinEdit, userPinEdit}) edit->resize(edit->width() + grow, edit->height());
    for (QPushButton* button : {okButton, cancel}) button->move(button->x() + grow, button->y());
    setFixedSize(width() + grow, height());
  }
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
