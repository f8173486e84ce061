// Tokenforge's messages to the user: message boxes with the program's caption and the OK
// button alone, and the texts of device results.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace kv::tokenforge {

// The application name: the caption of every message box.
inline const QString kAppName = QStringLiteral("KV520加密锁设置工具");

// A message box with the application name as caption and OK alone; returns when closed.
// `parent` null: the active window.
void ShowTokenforgeMessage(QWidget* parent, const QString& text);

// The device library's text of a result code (KVFormatErrorMessage), as UTF-8 text.
QString DeviceErrorText(uint32_t code);

// "<operation>操作失败, 错误信息：<text of code>!"
QString OperationFailedText(const QString& operation, uint32_t code);

// "未找到加密锁": no token is inserted.
inline const QString kNoTokenText = QStringLiteral("未找到加密锁");

}  // namespace kv::tokenforge
