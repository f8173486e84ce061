// Access checks that ReadFileData and WriteFileData apply to a file.
#pragma once

#include "vfs/file_header.h"

namespace KV520 {

using AccessCheck = bool (*)(const CFileHeader& file, int cardType);

// Always TRUE: the PC-side tools read and write every file.
bool AllowRead(const CFileHeader& file, int cardType);
bool AllowWrite(const CFileHeader& file, int cardType);
// The card OS's rights: the read or the write bit of the file type's access byte.
bool IsReadableFile(const CFileHeader& file, int cardType);
bool IsWritableFile(const CFileHeader& file, int cardType);
// Readable, or a private-key file (the card OS loads its own private keys).
bool IsReadableOrPrivateKey(const CFileHeader& file, int cardType);

}  // namespace KV520
