// The developer-PIN prompts: before Tokenforge erases, creates or writes anything on a
// token it asks for the developer PIN of the token's current directory (callers select
// the root first) and has the token verify it.
//
//   uint32_t result = PromptDevPin(&context);        // single operations
//   uint32_t result = PromptDevPinBatch(&context);   // batch runs: may remember the PIN
//
// Both return 0 when the token accepted the PIN, KV_E_DEVPIN_NOT_CHECK when the user
// cancelled (nothing is sent then), otherwise KVVerifyPin's result. A worker picks the
// batch prompt while theBatchMode is set.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

#include "kv520_32.h"
#include "tokenforge/secret_text.h"

class QCheckBox;
class QLineEdit;
class QTimer;

namespace kv::tokenforge {

// The longest developer PIN: the PIN travels as 24 bytes, padded with zero bytes.
inline constexpr int kDevPinLength = 24;

// Dialog 109: "验证开发商密码" with a password edit and OK; Escape and the close box cancel.
class CCheckDevPwd : public QDialog {
  Q_OBJECT
 public:
  explicit CCheckDevPwd(QWidget* parent = nullptr);
  ~CCheckDevPwd() override;

  // The PIN text taken when OK was pressed.
  QString GetPin() const { return pin_; }
  QLineEdit* PinEdit() const { return pinEdit_; }

  void accept() override;  // OK: takes the field and closes

 private:
  QLineEdit* pinEdit_;
  QString pin_;
};

// Dialog 210: the batch prompt. It can remember the PIN for the following tokens of a
// batch ("记住此次输入的开发商口令") and confirm itself two seconds after it opens
// ("自动验证").
class CAUTOCHECKPSD : public QDialog {
  Q_OBJECT
 public:
  CAUTOCHECKPSD(const QString& pin, int remember, int autoVerify, QWidget* parent = nullptr);
  ~CAUTOCHECKPSD() override;

  QString Pin() const { return pin_; }
  int RememberFlag() const { return remember_; }
  int AutoVerifyFlag() const { return autoVerify_; }

  QLineEdit* PinEdit() const { return pinEdit_; }
  QCheckBox* RememberBox() const { return rememberBox_; }
  QCheckBox* AutoVerifyBox() const { return autoVerifyBox_; }
  // True while the automatic OK is pending (timer 5).
  bool AutoConfirmPending() const;

  void accept() override;  // OK and the automatic OK: take the fields and close

 private:
  void TakeFields();
  void OnRememberClicked();
  void OnAutoVerifyClicked();

  QString pin_;
  int remember_;
  QCheckBox* autoVerifyBox_;
  int autoVerify_;
  QLineEdit* pinEdit_;
  QCheckBox* rememberBox_;
  QTimer* autoConfirm_;
};

// The batch prompt's remembered state: lives in memory only, from the first PIN a token
// of the batch accepted until the batch dialog closes (ResetRememberedDevPin), and is
// wiped at the end of the program.
extern SecretText theRememberedDevPin;  // UTF-8
extern int theRememberDevPin;           // 1: fill in the remembered PIN
extern int theAutoVerifyDevPin;         // 1: confirm the prompt by itself
// Empty PIN, remember flag 1, auto-verify flag 0.
void ResetRememberedDevPin();

// The 24 bytes that carry a PIN text: its PIN bytes (vfs/pin_text.h), the GBK bytes of
// as many characters as fit, padded with zero bytes.
using DevPinBytes = std::array<uint8_t, kDevPinLength>;
DevPinBytes DevPinFromText(const QString& text);

// `parent` null: the active window.
uint32_t PromptDevPin(KVContext* context, QWidget* parent = nullptr);
uint32_t PromptDevPinBatch(KVContext* context, QWidget* parent = nullptr);

}  // namespace kv::tokenforge
