// The three initialisation workers and the device steps they share.
#include "init_workers.h"

#include <QFile>
#include <QProgressBar>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "copy_vfs_dialog.h"
#include "devlib/developer_pin_setting.h"
#include "format_pin_setting.h"
#include "kv520_32.h"
#include "platform/text_codec.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/vfs_download.h"

namespace kv::tokenforge {
namespace {

constexpr uint8_t kWinkParameter[4] = {5, 0, 0, 0};  // 32-bit value 5, little-endian
constexpr auto kWriterPollSlice = std::chrono::milliseconds(500);

// A text the user typed, as the bytes the token gets (the kit's 8-bit code page), or
// nothing when GBK cannot hold one of its characters.
std::optional<std::string> TextBytes(QStringView text) {
  return platform::Utf16ToGbkStrict(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

// The characters of `text` that GBK cannot hold, each once, in the order they come, as
// "한 (U+D55C)" with a no-break space that keeps the two on one line: a combining mark on
// a dotted circle, a lone surrogate as its number alone. Empty when there is none.
QString CharactersGbkCannotHold(const QString& text) {
  QStringList named;
  QList<char32_t> seen;
  for (qsizetype i = 0; i < text.size();) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const QStringView character = QStringView(text).mid(i, pair ? 2 : 1);
    i += character.size();
    if (TextBytes(character)) continue;
    const char32_t code = pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
    if (seen.contains(code)) continue;
    seen.push_back(code);
    const QString number = QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    if (character[0].isSurrogate() && !pair) {
      named.push_back(number);
    } else {
      const QString base = QChar::isMark(code) ? QString(QChar(0x25CC)) : QString();
      named.push_back(QStringLiteral("%1%2\u00A0(%3)").arg(base, character, number));
    }
  }
  return named.join(QStringLiteral("、"));
}

constexpr size_t kMaxSeedBytes = 256;
constexpr size_t kMaxAtrBytes = 16;

uint32_t ControlWithText(KVContext* context, uint32_t code, const QString& text) {
  const std::optional<std::string> bytes = TextBytes(text);
  if (!bytes) return KV_E_INVALID_PARAMETER;  // refused before (InitOptionsRefusal): never sent as '?'
  return KVControl(context, code, reinterpret_cast<const uint8_t*>(bytes->data()), static_cast<uint32_t>(bytes->size()),
                   nullptr, 0, nullptr);
}

uint32_t Prompt(KVContext* context, const CCopyVfsDialog& dialog) {
  QWidget* owner = dialog.PromptOwner();
  return theBatchMode ? PromptDevPinBatch(context, owner) : PromptDevPin(context, owner);
}

// The ATR when its box is set, then the customer seed when that is set: the first failure.
uint32_t SetAtrAndCustomer(KVContext* context, const InitOptions& options) {
  if (options.atrFlag != 0) {
    if (uint32_t result = ControlWithText(context, KV_SET_DEVICE_ATR, options.atr); result != KV_S_SUCCESS)
      return result;
  }
  if (options.customerFlag != 0) return ControlWithText(context, KV_SET_CUSTOMER_NAME, options.customerSeed);
  return KV_S_SUCCESS;
}

// The inputs and settings a worker's device steps use, checked before the first device
// call so that a refusal never leaves a token erased: the page's texts, and the device
// library's set-ATR PIN setting, which it would otherwise refuse only after the erase.
// A refusal is noted on the dialog with its reason.
bool RefusedBeforeDevice(CCopyVfsDialog& dialog) {
  const InitOptions& options = dialog.Options();
  if (const std::optional<QString> refusal = InitOptionsRefusal(options)) {
    dialog.SetRefusal(*refusal);
    return true;
  }
  std::string why;
  if (options.atrFlag != 0 && !devlib::AtrDeveloperPin(&why)) {
    dialog.SetRefusal(QString::fromStdString(why));
    return true;
  }
  return false;
}

// The steps every worker shares around its own: find and open the first token, blink the
// LED, run `ownSteps`, leave the LED off (batch) or on, close the token.
int RunOnFirstToken(const InitOptions& options, const std::function<int(KVContext*)>& ownSteps) {
  uint32_t count = 0;
  uint32_t result = KVEnum(nullptr, &count);
  if (result != KV_S_SUCCESS && result != KV_E_INSUFFICIENT_BUFFER) return static_cast<int>(result);
  if (count == 0) return kNoToken;
  std::vector<KVContext> contexts(count);
  result = KVEnum(contexts.data(), &count);
  if (result != KV_S_SUCCESS) return static_cast<int>(result);
  KVContext* context = &contexts[0];
  result = KVOpen(context);
  if (result != KV_S_SUCCESS) return static_cast<int>(result);

  KVControl(context, KV_LED_WINK, kWinkParameter, sizeof kWinkParameter, nullptr, 0, nullptr);
  const int own = ownSteps(context);
  KVControl(context, options.batch != 0 ? KV_LED_DOWN : KV_LED_UP, nullptr, 0, nullptr, 0, nullptr);
  KVClose(context);
  return own;
}

}  // namespace

std::optional<QString> InitOptionsRefusal(const InitOptions& options) {
  if (options.mode == kModeMakeEmpty) return std::nullopt;
  struct Field {
    int flag;
    const QString& text;
    size_t most;
    QString name;     // in the refusal of characters GBK cannot hold
    QString refusal;  // of an empty or too long text
  };
  const Field fields[] = {
      {options.customerFlag, options.customerSeed, kMaxSeedBytes, QStringLiteral("客户号种子码"),
       QStringLiteral("请输入客户号种子码")},
      {options.atrFlag, options.atr, kMaxAtrBytes, QStringLiteral("ATR"), QStringLiteral("ATR输入不正确")},
  };
  for (const Field& field : fields) {
    if (field.flag == 0) continue;
    const std::optional<std::string> bytes = TextBytes(field.text);
    if (!bytes) {
      return QStringLiteral("%1中有GBK无法表示的字符，不能发送给加密锁：%2")
          .arg(field.name, CharactersGbkCannotHold(field.text));
    }
    if (bytes->empty() || bytes->size() > field.most) return field.refusal;
  }
  return std::nullopt;
}

int FormatToken(CCopyVfsDialog& dialog) {
  const InitOptions& options = dialog.Options();
  dialog.SetRefusal({});
  // Everything the format uses is checked before the first device call, so that a
  // refusal never leaves a token erased: the options and settings, and the PIN the new
  // root is verified with (an unusable setting is not sent).
  if (RefusedBeforeDevice(dialog)) return static_cast<int>(KV_E_INVALID_PARAMETER);
  std::string why;
  std::optional<DevPinBytes> pin = FormatDevPin(&why);
  if (!pin) {
    dialog.SetRefusal(QString::fromStdString(why));
    return static_cast<int>(KV_E_INVALID_PARAMETER);
  }
  const int result = RunOnFirstToken(options, [&](KVContext* context) -> int {
    const uint8_t empty = KV_TOKEN_TYPE_EMPTY, dongle = KV_TOKEN_TYPE_DONGLE;
    KVControl(context, KV_SET_DEVICE_TYPE, &empty, 1, nullptr, 0, nullptr);
    KVControl(context, KV_SET_DEVICE_TYPE, &dongle, 1, nullptr, 0, nullptr);
    // A token without root skips the prompt and the erase.
    if (KVChangeDir(context, "\\") == KV_S_SUCCESS) {
      if (uint32_t result = Prompt(context, dialog); result != KV_S_SUCCESS) return static_cast<int>(result);
      if (uint32_t result = KVEraseDir(context, nullptr); result != KV_S_SUCCESS) return static_cast<int>(result);
    }
    if (uint32_t result = KVCreateDir(context, nullptr, 0, KV_ROOT_DIR); result != KV_S_SUCCESS)
      return static_cast<int>(result);
    if (uint32_t result = KVVerifyPin(context, pin->data(), kDevPinLength, KV_DEV_PIN); result != KV_S_SUCCESS)
      return static_cast<int>(result);
    return static_cast<int>(SetAtrAndCustomer(context, options));
  });
  pin->fill(0);
  return result;
}

int MakeEmptyToken(CCopyVfsDialog& dialog) {
  dialog.SetRefusal({});
  return RunOnFirstToken(dialog.Options(), [&](KVContext* context) -> int {
    if (uint32_t result = KVChangeDir(context, "\\"); result != KV_S_SUCCESS) return static_cast<int>(result);
    if (uint32_t result = Prompt(context, dialog); result != KV_S_SUCCESS) return static_cast<int>(result);
    if (uint32_t result = KVEraseDir(context, nullptr); result != KV_S_SUCCESS) return static_cast<int>(result);
    const uint8_t empty = KV_TOKEN_TYPE_EMPTY;
    return static_cast<int>(KVControl(context, KV_SET_DEVICE_TYPE, &empty, 1, nullptr, 0, nullptr));
  });
}

int CopyImageToToken(CCopyVfsDialog& dialog) {
  const InitOptions& options = dialog.Options();
  dialog.SetRefusal({});
  if (RefusedBeforeDevice(dialog)) return static_cast<int>(KV_E_INVALID_PARAMETER);  // nothing sent
  return RunOnFirstToken(options, [&](KVContext* context) -> int {
    if (uint32_t result = KVChangeDir(context, "\\"); result != KV_S_SUCCESS) return static_cast<int>(result);
    if (uint32_t result = Prompt(context, dialog); result != KV_S_SUCCESS) return static_cast<int>(result);

    const ThreadHandle writer = StartVfsDownload(context, QFile::encodeName(options.imagePath).constData());
    if (writer == kInvalidThreadHandle)
      return LastVfsDownloadStart() == VfsDownloadStart::ImageNotLoaded ? kImageNotLoaded : kWriterNotStarted;

    QProgressBar* bar = dialog.Progress();
    bar->setRange(0, 100);
    while (WaitForThread(writer, kWriterPollSlice) == ThreadWait::TimedOut) {
      bar->setValue(static_cast<int>(GetVfsDownloadPercent()));
      bar->repaint();
    }
    bar->setValue(static_cast<int>(GetVfsDownloadPercent()));
    bar->repaint();
    const uint32_t exitCode = GetThreadExitCode(writer).value_or(KV_E_ERROR_UNKNOWN);
    CloseThreadHandle(writer);
    if (exitCode != KV_S_SUCCESS) return static_cast<int>(exitCode);
    return static_cast<int>(SetAtrAndCustomer(context, options));
  });
}

}  // namespace kv::tokenforge
