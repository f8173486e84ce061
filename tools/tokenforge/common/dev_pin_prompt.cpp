// Asking for the developer PIN and having the token verify it; the batch prompt's
// remembered state.
#include <QApplication>
#include <algorithm>
#include <string_view>
#include <vector>

#include "tokenforge/dev_pin_prompt.h"
#include "vfs/pin_text.h"

namespace kv::tokenforge {

SecretText theRememberedDevPin;
int theRememberDevPin = 1;
int theAutoVerifyDevPin = 0;

void ResetRememberedDevPin() {
  theRememberedDevPin.Wipe();
  theRememberDevPin = 1;
  theAutoVerifyDevPin = 0;
}

DevPinBytes DevPinFromText(const QString& text) {
  DevPinBytes pin{};
  QByteArray utf8 = text.toUtf8();
  std::vector<uint8_t> bytes =
      KV520::PinTextBytes(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), pin.size());
  std::copy(bytes.begin(), bytes.end(), pin.begin());
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  utf8.fill('\0');
  return pin;
}

namespace {

QWidget* PromptParent(QWidget* parent) { return parent != nullptr ? parent : QApplication::activeWindow(); }

uint32_t VerifyDevPin(KVContext* context, const QString& text) {
  DevPinBytes pin = DevPinFromText(text);
  const uint32_t result = KVVerifyPin(context, pin.data(), kDevPinLength, KV_DEV_PIN);
  pin.fill(0);
  return result;
}

}  // namespace

uint32_t PromptDevPin(KVContext* context, QWidget* parent) {
  CCheckDevPwd dialog(PromptParent(parent));
  if (dialog.exec() != QDialog::Accepted) return KV_E_DEVPIN_NOT_CHECK;
  QString text = dialog.GetPin();
  const uint32_t result = VerifyDevPin(context, text);
  text.fill(QChar(0));
  return result;
}

uint32_t PromptDevPinBatch(KVContext* context, QWidget* parent) {
  if (theRememberDevPin == 0) theRememberedDevPin.Wipe();
  QString remembered = QString::fromUtf8(theRememberedDevPin.View().data(),
                                         static_cast<qsizetype>(theRememberedDevPin.View().size()));
  CAUTOCHECKPSD dialog(remembered, theRememberDevPin, theAutoVerifyDevPin, PromptParent(parent));
  remembered.fill(QChar(0));
  if (dialog.exec() != QDialog::Accepted) return KV_E_DEVPIN_NOT_CHECK;
  QString text = dialog.Pin();
  const uint32_t result = VerifyDevPin(context, text);
  // Only a PIN the token accepted is remembered, with the boxes as the user left them.
  // A PIN the user chose not to remember is not kept at all.
  if (result == KV_S_SUCCESS) {
    QByteArray utf8 = dialog.RememberFlag() != 0 ? text.toUtf8() : QByteArray();
    theRememberedDevPin.Assign(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    utf8.fill('\0');
    theRememberDevPin = dialog.RememberFlag();
    theAutoVerifyDevPin = dialog.AutoVerifyFlag();
  }
  text.fill(QChar(0));
  return result;
}

}  // namespace kv::tokenforge
