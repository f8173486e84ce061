// The two developer-PIN dialogs: the plain prompt (dialog 109) and the batch prompt with
// its remember and auto-verify boxes (dialog 210).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/pin_field.h"

namespace kv::tokenforge {
namespace {

const QString kPromptCaption = QStringLiteral("验证开发商密码");
const QString kPromptText = QStringLiteral("请输入您要操作锁的根目录开发商口令：");
// Milliseconds from the batch prompt's construction to its automatic OK when auto-verify is set:
// two seconds.
constexpr int kAutoConfirmMs = 2000;

// The caption, the text, the password edit (1009, holding no more than the PIN's 24
// bytes) and the OK button that both dialogs share.
QLineEdit* BuildPromptFrame(QDialog* dialog, const ui::DialogUnits& du, int height) {
  dialog->setWindowTitle(kPromptCaption);
  dialog->setFont(ui::DialogFont());
  // Height in dialog units: 60 for the plain prompt and 78 for the batch prompt, whose two boxes
  // sit below the edit. OK goes 20 units above the bottom edge of either.
  du.SizeDialog(dialog, 186, height);
  auto* label = new QLabel(kPromptText, dialog);
  du.Place(label, 7, 7, 172, 10);
  auto* edit = new QLineEdit(dialog);
  edit->setEchoMode(QLineEdit::Password);
  ui::LimitPinField(edit, kDevPinLength);
  du.Place(edit, 7, 20, 172, 13);
  auto* ok = new ui::DialogButton(QStringLiteral("确定"), dialog);
  // As the default button, OK is pressed by Enter in the password edit, so typing the PIN and
  // pressing Enter accepts.
  ok->setDefault(true);
  du.Place(ok, 129, height - 20, 50, 14);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return edit;
}

// Overwrites a PIN text's characters before it is released.
void WipeText(QString& text) {
  text.fill(QChar(0));
  text.clear();
}

}  // namespace

CCheckDevPwd::CCheckDevPwd(QWidget* parent) : QDialog(parent) {
  const ui::DialogUnits du(ui::DialogFont());
  pinEdit_ = BuildPromptFrame(this, du, 60);
}

CCheckDevPwd::~CCheckDevPwd() { WipeText(pin_); }

// Takes the text into pin_ before clearing the field, so only pin_ holds the PIN afterwards; the
// destructor wipes it.
void CCheckDevPwd::accept() {
  pin_ = pinEdit_->text();
  pinEdit_->clear();
  QDialog::accept();
}

CAUTOCHECKPSD::CAUTOCHECKPSD(const QString& pin, int remember, int autoVerify, QWidget* parent)
    : QDialog(parent), pin_(pin), remember_(remember), autoVerify_(autoVerify) {
  const ui::DialogUnits du(ui::DialogFont());
  pinEdit_ = BuildPromptFrame(this, du, 78);
  // Fills in the remembered PIN; an empty text leaves the field empty.
  pinEdit_->setText(pin_);
  rememberBox_ = new QCheckBox(QStringLiteral("记住此次输入的开发商口令"), this);
  du.Place(rememberBox_, 7, 40, 118, 10);
  rememberBox_->setChecked(remember_ != 0);
  autoVerifyBox_ = new QCheckBox(QStringLiteral("自动验证"), this);
  du.Place(autoVerifyBox_, 7, 54, 118, 10);
  autoVerifyBox_->setChecked(autoVerify_ != 0);
  // Auto-verify can be changed only while remember is set.
  autoVerifyBox_->setEnabled(remember_ != 0);
  connect(rememberBox_, &QCheckBox::clicked, this, &CAUTOCHECKPSD::OnRememberClicked);
  connect(autoVerifyBox_, &QCheckBox::clicked, this, &CAUTOCHECKPSD::OnAutoVerifyClicked);

  autoConfirm_ = new QTimer(this);
  autoConfirm_->setSingleShot(true);
  connect(autoConfirm_, &QTimer::timeout, this, &CAUTOCHECKPSD::accept);
  // With auto-verify on, the PIN cannot be edited and the timer accepts on its own unless the user
  // clears the box first.
  if (autoVerify_ != 0) {
    pinEdit_->setReadOnly(true);
    autoConfirm_->start(kAutoConfirmMs);
  }
}

CAUTOCHECKPSD::~CAUTOCHECKPSD() { WipeText(pin_); }

bool CAUTOCHECKPSD::AutoConfirmPending() const { return autoConfirm_->isActive(); }

// Copies the widgets' state into the members as 0 or 1 flags. Each box click and accept() calls
// it, so the getters report what the user left.
void CAUTOCHECKPSD::TakeFields() {
  pin_ = pinEdit_->text();
  remember_ = rememberBox_->isChecked() ? 1 : 0;
  autoVerify_ = autoVerifyBox_->isChecked() ? 1 : 0;
}

void CAUTOCHECKPSD::OnRememberClicked() {
  TakeFields();
  if (remember_ != 0) {
    autoVerifyBox_->setEnabled(true);
  } else {
    // Turning remember off also unchecks and disables auto-verify, keeping the rule that
    // auto-verify needs remember.
    autoVerify_ = 0;
    autoVerifyBox_->setChecked(false);
    autoVerifyBox_->setEnabled(false);
  }
}

void CAUTOCHECKPSD::OnAutoVerifyClicked() {
  TakeFields();
  // Clearing the box stops a pending automatic OK; setting it again does not restart it.
  if (autoVerify_ == 0) {
    autoConfirm_->stop();
    pinEdit_->setReadOnly(false);
  }
}

void CAUTOCHECKPSD::accept() {
  // Stops the timer first so that a manual OK is not followed by a second accept from the pending
  // timeout.
  autoConfirm_->stop();
  TakeFields();
  pinEdit_->clear();
  QDialog::accept();
}

}  // namespace kv::tokenforge
