// The access checks of file reads and writes.
#include "vfs/access_check.h"

#include "vfs/card_type.h"

namespace KV520 {

// AllowRead and AllowWrite ignore both arguments and grant every file on every card type. The
// access bits are read only by IsReadableFile and IsWritableFile.
bool AllowRead(const CFileHeader&, int) { return true; }

bool AllowWrite(const CFileHeader&, int) { return true; }

// Tests the access bits that GetAccess gives for this card type.
bool IsReadableFile(const CFileHeader& file, int cardType) {
  return (file.GetAccess(cardType) & CARD_ACCESS_READ) != 0;
}

bool IsWritableFile(const CFileHeader& file, int cardType) {
  return (file.GetAccess(cardType) & CARD_ACCESS_WRITE) != 0;
}

// An RSA private key passes even when its read bit is clear.
bool IsReadableOrPrivateKey(const CFileHeader& file, int cardType) {
  return IsReadableFile(file, cardType) || file.GetType() == FILE_TYPE_RSA_PRIVATE;
}

}  // namespace KV520
