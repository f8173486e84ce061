// Message boxes and device result texts.
#include "tokenforge/messages.h"

#include <QApplication>
#include <QMessageBox>

#include "kv520_32.h"
#include "platform/text_codec.h"
#include "ui/message_box_caption.h"

namespace kv::tokenforge {

void ShowTokenforgeMessage(QWidget* parent, const QString& text) {
  // Warning icon, the application name as caption, OK alone; a null parent falls back to the
  // active window.
  QMessageBox box(QMessageBox::Warning, kAppName, text, QMessageBox::Ok,
                  parent != nullptr ? parent : QApplication::activeWindow());
  kv::ui::FitCaption(box);
  box.exec();
}

QString DeviceErrorText(uint32_t code) {
  char buffer[128] = {};
  // If the library cannot format the code, the text is empty. The library fills the buffer with
  // GBK, which is converted to UTF-8.
  if (KVFormatErrorMessage(code, buffer, sizeof buffer) != KV_S_SUCCESS) return {};
  return QString::fromStdString(platform::GbkToUtf8(buffer));
}

QString OperationFailedText(const QString& operation, uint32_t code) {
  // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the operation text is not
  // replaced.
  return QStringLiteral("%1操作失败, 错误信息：%2!").arg(operation, DeviceErrorText(code));
}

}  // namespace kv::tokenforge
