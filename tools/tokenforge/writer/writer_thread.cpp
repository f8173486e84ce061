// The writer thread: wipes the token's root and recreates the image's tree on it.
#include "writer_thread.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tokenforge/kv520_exception.h"
#include "tokenforge/vfs_download.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {
namespace {

// The try count of both ChangePin calls in SetFolderPins.
constexpr uint32_t kPinTryCount = 255;

// The folder's PIN as `length` bytes (zero-padded should the stored PIN be shorter).
std::vector<uint8_t> UserPinOf(const KV520::CFolderHeader& folder, uint32_t length) {
  // The buffer holds the larger of `length` and the stored length, so GetUserPin can write the
  // whole stored PIN. It is zero-filled, so with length 8 and a stored PIN of 6 bytes the last two
  // bytes are 0. Callers send only `length` bytes.
  std::vector<uint8_t> pin(std::max(length, folder.GetUserPinLength()));
  folder.GetUserPin(pin.data());
  return pin;
}

// Same sizing as UserPinOf, for the developer PIN.
std::vector<uint8_t> DevPinOf(const KV520::CFolderHeader& folder, uint32_t length) {
  std::vector<uint8_t> pin(std::max(length, folder.GetDevPinLength()));
  folder.GetDevPin(pin.data());
  return pin;
}

// Views the card type's default PIN text as the byte pointer ChangePin takes.
const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

}  // namespace

// The buffer fits four digits and the terminator, and a 16-bit id never needs more than four
// digits: 0x3F00 gives "3f00" and 1 gives "0001".
std::string FormatFileId(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

void ThrowIfStopRequested() {
  if (VfsDownloadStopRequested()) throw kv520_exception(kVfsDownloadStopped);
}

// The inner try swallows only KV_E_FILE_NOT_FOUND from the erase. Every other kv520_exception,
// including a stop, ends the walk and its code is returned. An unopened context therefore ends
// with the erase's code.
uint32_t WriteImageToToken(const KV520::CKV520Vfs& image, KVContext* context) {
  try {
    TokenSession session(context);
    ThrowIfStopRequested();
    try {
      session.EraseDir(nullptr);
    } catch (const kv520_exception& error) {
      if (error.code != KV_E_FILE_NOT_FOUND) throw;  // a token without a root has nothing to erase
    }
    session.CreateDir(nullptr, 0, KV_ROOT_DIR);  // the new root is selected, with the default PINs
    // Progress restarts at one folder header for the new root, replacing any count left from an
    // earlier run.
    theDownloadDone = KV520::CardFolderHeaderSize(image.GetCardType());
    DownloadFolder(session, image, *image.GetRoot());
    return KV_S_SUCCESS;
  } catch (const kv520_exception& error) {
    return error.code;
  } catch (...) {
    return KV_E_ERROR_UNKNOWN;  // out of memory: nothing else throws here
  }
}

// Both old PINs are the card type's defaults, so this only succeeds while the current directory
// still has its default PINs. DownloadFolder therefore calls it right after the directory is
// created and before any child is written. Both lengths come from the card type, not the folder.
void SetFolderPins(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder) {
  const int cardType = image.GetCardType();
  const uint32_t userLength = KV520::CardUserPinLength(cardType);
  const uint32_t devLength = KV520::CardDevPinLength(cardType);
  const std::vector<uint8_t> userPin = UserPinOf(folder, userLength);
  const std::vector<uint8_t> devPin = DevPinOf(folder, devLength);
  session.ChangePin(Bytes(KV520::CardDefaultUserPin(cardType)), userLength, userPin.data(), userLength, KV_USER_PIN,
                    kPinTryCount);
  session.ChangePin(Bytes(KV520::CardDefaultDevPin(cardType)), devLength, devPin.data(), devLength, KV_DEV_PIN,
                    kPinTryCount);
}

// Callers pass the parent folder, whose developer PIN is verified again on the reselected parent
// directory.
void VerifyFolderDevPin(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder) {
  const uint32_t devLength = KV520::CardDevPinLength(image.GetCardType());
  const std::vector<uint8_t> devPin = DevPinOf(folder, devLength);
  session.VerifyPin(devPin.data(), devLength, KV_DEV_PIN);
}

void DownloadFileData(TokenSession& session, const char* fileId, const uint8_t* data, uint32_t size) {
  uint32_t offset = 0;
  // offset never exceeds size, so size - offset cannot wrap. For a size of 2500, pieces go at 0
  // and 1019, then the rest of 462 bytes goes at 2038. For a size of 0, nothing is written.
  for (; size - offset >= kDownloadPieceSize; offset += kDownloadPieceSize) {
    ThrowIfStopRequested();
    session.WriteFile(fileId, offset, data + offset, kDownloadPieceSize);
    // The count grows only after the device accepted the piece, so the percent counts written
    // bytes.
    theDownloadDone += kDownloadPieceSize;
  }
  if (const uint32_t rest = size - offset; rest != 0) {
    ThrowIfStopRequested();
    session.WriteFile(fileId, offset, data + offset, rest);
    theDownloadDone += rest;
  }
}

void DownloadFolder(TokenSession& session, const KV520::CKV520Vfs& image, const KV520::CFolderHeader& folder) {
  const int cardType = image.GetCardType();
  const KV520::CUnknownHeader* child = folder.GetFirstChild();
  // The PINs are changed before any child is created, while the new directory still has its
  // defaults.
  SetFolderPins(session, image, folder);
  for (; child != nullptr; child = child->GetNext()) {
    ThrowIfStopRequested();
    const std::string id = FormatFileId(child->GetId());
    if (child->IsFolder()) {
      const auto& subFolder = static_cast<const KV520::CFolderHeader&>(*child);
      // The whole allocation of the subtree, not only the sub-directory's own free bytes.
      session.CreateDir(id.c_str(), subFolder.GetStatistics(cardType).GetTotalSize(), KV_SUB_DIR);
      theDownloadDone += KV520::CardFolderHeaderSize(cardType);
      DownloadFolder(session, image, subFolder);  // the new directory is the current one
      session.ChangeDir("..");
      VerifyFolderDevPin(session, image, folder);  // selecting the parent cleared its PIN state
    } else {
      const auto& file = static_cast<const KV520::CFileHeader&>(*child);
      // The file is created with its full size first; its data then goes into it piece by piece.
      session.CreateFile(id.c_str(), file.GetSize(), file.GetType());
      theDownloadDone += KV520::CardFileHeaderSize(cardType);
      DownloadFileData(session, id.c_str(), file.GetData(), file.GetSize());
    }
  }
}

}  // namespace kv::tokenforge
