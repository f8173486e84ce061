// The initialisation workers: each works on the first enumerated token, blinks its LED
// while it runs, asks for the developer PIN where it needs it (the batch prompt while
// theBatchMode is set) and reads its options from a CCopyVfsDialog, shown or not.
//
// Results: 0 success; -1 no token; -2 (CopyImageToToken) the image cannot be loaded;
// -3 (CopyImageToToken) the writer thread could not be started; otherwise the device
// code of the first call that failed. The token is closed after every worker.
#pragma once

#include <QString>
#include <optional>

namespace kv::tokenforge {

class CCopyVfsDialog;

enum InitMode { kModeFormat = 0, kModeMakeEmpty = 1, kModeCopyImage = 2 };

inline constexpr int kNoToken = -1;
inline constexpr int kImageNotLoaded = -2;
inline constexpr int kWriterNotStarted = -3;

// The options of one initialisation.
struct InitOptions {
  QString imagePath;
  int batch = 0;
  int mode = kModeFormat;
  int customerFlag = 1;
  QString customerSeed;
  int atrFlag = 1;
  QString atr;
};

// Why the options cannot be used, in the page's words, for the customer seed first, then
// the ATR, each when its box is set: "<客户号种子码|ATR>中有GBK无法表示的字符，不能发送给加密
// 锁：" naming those characters ("한 (U+D55C)、😀 (U+1F600)"), for a text the token would
// get with a '?' for each; "请输入客户号种子码" for a seed that is empty or longer than 256 bytes,
// "ATR输入不正确" for an ATR that is empty or longer than 16 bytes; nothing when they can be
// used. Lengths are measured in the bytes the token gets (their GBK bytes: a Chinese
// character takes two). Making an empty token uses neither.
std::optional<QString> InitOptionsRefusal(const InitOptions& options);

// Format and copy check their options (InitOptionsRefusal) and format its settings before
// the first device call: refused, they answer KV_E_INVALID_PARAMETER, send nothing and
// note the reason on the dialog (CCopyVfsDialog::Refusal: the option's text, or the
// settings file, key and what is wrong with it).
int FormatToken(CCopyVfsDialog& dialog);
int MakeEmptyToken(CCopyVfsDialog& dialog);
int CopyImageToToken(CCopyVfsDialog& dialog);

}  // namespace kv::tokenforge
