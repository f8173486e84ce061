// PIN fields that hold no more than the PIN takes. A PIN's length counts its GBK bytes
// (vfs/pin_text.h: a Chinese character takes two), so a character count such as
// QLineEdit::setMaxLength would let a field show more than is stored or sent. A limited
// field cuts every edit to what fits: what it shows is exactly the PIN.
//
//   kv::ui::LimitPinField(devPinEdit, 24);
//   kv::ui::LimitPinField(pinEdit, 24, [](const QString& text) { return text.toUpper(); });
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

class QLineEdit;

namespace kv::ui {

// What a field makes of the text a user typed before it is cut (upper case, say).
using PinFieldTransform = std::function<QString(const QString&)>;

// Limits `edit` to texts whose GBK bytes fit in `bytes`. After each edit by the user the
// field shows `transform` of its text (when one is given), and when that does not fit:
// the characters the edit put before the caret are cut from their end, so the text after
// the caret stays and the caret stays after the last character kept (typing into a full
// field changes nothing, as with a character limit); when the text after the caret alone
// does not fit, the field keeps the longest beginning that fits (CutPinText) with the
// caret at its end. Its current text is cut the same way now.
//
// Calling it again on the same field changes the length and the transform.
void LimitPinField(QLineEdit* edit, size_t bytes, PinFieldTransform transform = {});

}  // namespace kv::ui
