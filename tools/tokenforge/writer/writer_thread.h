// The writer's thread body and its steps, walking the image depth first in its sibling
// order. Every failing device call throws kv520_exception (through TokenSession).
#pragma once

#include <cstdint>
#include <string>

#include "kv520_32.h"
#include "tokenforge/token_session.h"
#include "vfs/kv520_vfs.h"

namespace kv::tokenforge {

// Data goes out in pieces of this size, so that each piece travels as one card command.
inline constexpr uint32_t kDownloadPieceSize = 1019;

// The ID text of the device calls: exactly four lower-case hexadecimal digits.
std::string FormatFileId(uint16_t id);

// Whether StopVfsDownload asked the running writer to stop.
bool VfsDownloadStopRequested();
// Throws kv520_exception(kVfsDownloadStopped) once a stop was requested; called before
// each device call of the tree walk.
void ThrowIfStopRequested();

// The whole thread: erase the current directory (a token without a root is fine), create
// the root, then DownloadFolder on the image's root. Returns 0, or the code of the first
// device call that failed.
uint32_t WriteImageToToken(const KV520::CKV520Vfs& image, KVContext* context);

// Writes a folder whose counterpart is the token's current directory: its PINs, then its
// children in sibling order (sub-directories recursively, with the parent's developer PIN
// verified again after each).
void DownloadFolder(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder);
// Changes the current directory's user and developer PINs from the card type's defaults
// to the folder's (try count 255).
void SetFolderPins(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder);
// Verifies the folder's developer PIN on the current directory.
void VerifyFolderDevPin(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder);
// Writes `size` bytes from offset 0 in kDownloadPieceSize pieces; a size of 0 writes nothing.
void DownloadFileData(TokenSession& session, const char* fileId, const uint8_t* data, uint32_t size);

}  // namespace kv::tokenforge
