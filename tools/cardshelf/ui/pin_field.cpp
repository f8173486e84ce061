// PIN fields cut to their PIN's GBK bytes on every edit.
#include "ui/pin_field.h"

#include <QByteArray>
#include <QLineEdit>
#include <QObject>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "vfs/pin_text.h"

namespace kv::ui {
namespace {

constexpr char kLimitName[] = "kvPinFieldLimit";

// A field's limit, a child of the field: its length, overflow and transform, found again
// by name when the limit changes.
class PinFieldLimit : public QObject {
 public:
  explicit PinFieldLimit(QLineEdit* edit) : QObject(edit) { setObjectName(kLimitName); }
  size_t bytes = 0;
  PinFieldOverflow overflow = PinFieldOverflow::Drop;
  PinFieldTransform transform;
};

// Overwrites a PIN's bytes before they are released.
void Wipe(std::string& bytes) { bytes.assign(bytes.size(), '\0'); }
void Wipe(QByteArray& bytes) { bytes.fill('\0'); }

size_t GbkSize(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  std::string gbk = KV520::PinTextToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  const size_t size = gbk.size();
  Wipe(gbk);
  Wipe(utf8);
  return size;
}

QString Cut(const QString& text, size_t bytes) {
  QByteArray utf8 = text.toUtf8();
  std::string kept = KV520::CutPinText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), bytes);
  QString cut = QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
  Wipe(kept);
  Wipe(utf8);
  return cut;
}

// `text` with the caret at `caret`, made to fit in `bytes` as `overflow` says.
void Fit(QString& text, int& caret, size_t bytes, PinFieldOverflow overflow) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (GbkSize(text) <= bytes) return;
  if (overflow == PinFieldOverflow::Drop) {
    const QString after = text.mid(caret);
    const size_t afterBytes = GbkSize(after);
    if (afterBytes <= bytes) {
      const QString before = Cut(text.left(caret), bytes - afterBytes);
      text = before + after;
      caret = static_cast<int>(before.size());
      return;
    }
  }
  text = Cut(text, bytes);
  caret = static_cast<int>(text.size());
}

// Fits the field's text after a change, the user's (`typed`, which the transform takes) or
// the program's.
void Apply(QLineEdit* edit, const PinFieldLimit& limit, bool typed) {
  const QString current = edit->text();
  QString text = typed && limit.transform ? limit.transform(current) : current;
  int caret = edit->cursorPosition();
  Fit(text, caret, limit.bytes, limit.overflow);
  if (text != current) {
    edit->setText(text);
    edit->setCursorPosition(caret);
  }
}

}  // namespace

void LimitPinField(QLineEdit* edit, size_t bytes, PinFieldOverflow overflow, PinFieldTransform transform) {
  auto* limit = dynamic_cast<PinFieldLimit*>(edit->findChild<QObject*>(kLimitName, Qt::FindDirectChildrenOnly));
  if (limit == nullptr) {
    limit = new PinFieldLimit(edit);
    // The field's text is read when the signal comes: the other handler may have cut it.
    QObject::connect(edit, &QLineEdit::textEdited, limit, [edit, limit] { Apply(edit, *limit, true); });
    QObject::connect(edit, &QLineEdit::textChanged, limit, [edit, limit] {
      if (limit->overflow == PinFieldOverflow::Cut) Apply(edit, *limit, false);
    });
  }
  limit->bytes = bytes;
  limit->overflow = overflow;
  limit->transform = std::move(transform);

  // What the field holds now keeps its beginning.
  const QString current = edit->text();
  QString text = current;
  int caret = edit->cursorPosition();
  Fit(text, caret, bytes, PinFieldOverflow::Cut);
  if (text != current) {
    edit->setText(text);
    edit->setCursorPosition(caret);
  }
}

}  // namespace kv::ui
