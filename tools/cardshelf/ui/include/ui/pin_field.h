// PIN fields that hold no more than the PIN takes. A PIN's length counts its GBK bytes
// (vfs/pin_text.h: a Chinese character takes two), so a character count such as
// QLineEdit::setMaxLength would let a field show more than is stored or sent. A limited
// field cuts every edit to what fits: what it shows is exactly the PIN. Other texts that go
// to a token as their GBK bytes are limited alike (Tokenforge's customer seed, 256 bytes).
//
//   kv::ui::LimitPinField(devPinEdit, 24);
//   kv::ui::LimitPinField(pinEdit, 24, kv::ui::PinFieldOverflow::Cut,
//                         [](const QString& text) { return text.toUpper(); });
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

class QLineEdit;

namespace kv::ui {

// What a field makes of the text a user typed before it is cut (upper case, say).
using PinFieldTransform = std::function<QString(const QString&)>;

// What a field does with a text longer than its PIN.
enum class PinFieldOverflow {
  // As an edit with a length limit: of what an edit by the user adds, what does not fit is
  // dropped. The characters the edit put before the caret are cut from their end, so the
  // text after the caret stays and the caret stays after the last character kept (typing
  // into a full field changes nothing); when the text after the caret alone does not fit,
  // the field keeps the longest beginning that fits (CutPinText) with the caret at its
  // end. A text the program sets is shown as it is.
  Drop,
  // As a field that keeps its text's beginning on every change: whatever makes the text
  // longer (typing, also into the middle of a full field, pasting, a text the program
  // sets) leaves the longest beginning that fits, with the caret after its last character.
  Cut,
};

// Limits `edit` to texts whose GBK bytes fit in `bytes`. After each edit by the user the
// field shows `transform` of its text (when one is given), then what fits as `overflow`
// says. Its current text is cut to its longest beginning that fits now.
//
// Calling it again on the same field changes the length, the overflow and the transform.
void LimitPinField(QLineEdit* edit, size_t bytes, PinFieldOverflow overflow = PinFieldOverflow::Drop,
                   PinFieldTransform transform = {});

}  // namespace kv::ui
