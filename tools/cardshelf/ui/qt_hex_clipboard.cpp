// The hex editor's formats on Qt's clipboard.
#include "ui/qt_hex_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <memory>
#include <string>

#include "platform/text_codec.h"

namespace kv::ui {

namespace {

constexpr char kTextMimeType[] = "text/plain";

QByteArray ToByteArray(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The clipboard's bytes are copied into a new vector.
std::vector<uint8_t> ToBytes(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

// A UTF-8 text in the ANSI code page; a character that has no GBK form becomes "?".
std::vector<uint8_t> ToAnsi(const QString& text) {
  // The whole text is converted at once first. Only when that fails is it converted code point by
  // code point, so only the characters that fail become "?", and their neighbours keep their GBK
  // bytes.
  if (auto gbk = platform::Utf8ToGbk(text.toStdString())) return {gbk->begin(), gbk->end()};
  std::vector<uint8_t> out;
  for (char32_t c : text.toUcs4()) {
    const auto one = platform::Utf8ToGbk(QString::fromUcs4(&c, 1).toStdString());
    if (one)
      out.insert(out.end(), one->begin(), one->end());
    else
      out.push_back('?');
  }
  return out;
}

}  // namespace

void QtHexClipboard::Put(const HexClipboardData& data) {
  auto mime = std::make_unique<QMimeData>();
  // Only the formats present in data are set, so the clipboard may end up holding one, both or
  // neither.
  if (data.binary) mime->setData(kBinaryDataMimeType, ToByteArray(*data.binary));
  if (data.text) mime->setData(kTextMimeType, ToByteArray(*data.text));
  QGuiApplication::clipboard()->setMimeData(mime.release());  // the clipboard takes ownership
}

HexClipboardData QtHexClipboard::Get() const {
  HexClipboardData data;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // Without clipboard data, both fields stay empty.
  if (mime == nullptr) return data;
  if (mime->hasFormat(kBinaryDataMimeType)) data.binary = ToBytes(mime->data(kBinaryDataMimeType));
  if (mime->hasFormat(kTextMimeType)) {
    const QByteArray raw = mime->data(kTextMimeType);
    // A text ending in NUL is taken byte for byte. Any other text is read as UTF-8 and converted,
    // then a 0 is appended, so data.text always ends in 0.
    if (raw.endsWith('\0')) {
      data.text = ToBytes(raw);  // already a block with its terminator
    } else {
      data.text = ToAnsi(QString::fromUtf8(raw));
      data.text->push_back(0);
    }
  }
  return data;
}

}  // namespace kv::ui
