// The initialisation workers: each works on the first enumerated token, blinks its LED
// while it runs, asks for the developer PIN where it needs it (the batch prompt while
// theBatchMode is set) and reads its options from a CCopyVfsDialog, shown or not.
//
// Results: 0 success; -1 no token; -2 (CopyImageToToken) the image cannot be loaded;
// -3 (CopyImageToToken) the writer thread could not be started; otherwise the device
// code of the first call that failed. The token is closed after every worker.
#pragma once

#include <QString>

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

int FormatToken(CCopyVfsDialog& dialog);
int MakeEmptyToken(CCopyVfsDialog& dialog);
int CopyImageToToken(CCopyVfsDialog& dialog);

}  // namespace kv::tokenforge
