// The file list's commands on the image.
#include "cardshelf/list_commands.h"

#include <fstream>
#include <iterator>

#include "cardshelf/entry_clipboard.h"
#include "cardshelf/folder_tree.h"
#include "cardshelf/texts.h"
#include "cardshelf/user_port.h"
#include "platform/atomic_file.h"
#include "vfs/pin_text.h"
#include "vfs/virtual_file_system.h"

namespace kv::cardshelf {
namespace {

// At most `limit` bytes from the start of a disk file; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadDiskFile(const std::string& path, uint32_t limit) {
  // The buffer always holds exactly `limit` bytes, filled with zeros first. A short file sets only
  // eof and fail, not bad, so its tail stays zero: a 10-byte file read with a limit of 16 gives
  // those 10 bytes and 6 zeros. A longer file is cut at the limit.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes(limit, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// The folder is created first, and both PINs are then set on the header it returns, each encoded
// to that folder's PIN length. A null header is treated as a failure even when the result is OK.
bool NewFolderCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const NewFolderValues& values) {
  KV520::CFolderHeader* folder = nullptr;
  const KV520::VfsResult result = vfs.CreateFolder(values.id, values.size, &folder);
  if (result != KV520::VFS_OK || folder == nullptr) {
    port.Tell(OperationFailedText(text::kOpCreateFolder, vfs.GetErrorText(result)));
    return false;
  }
  folder->SetDevPin(KV520::PinTextBytes(values.devPin, folder->GetDevPinLength()).data());
  folder->SetUserPin(KV520::PinTextBytes(values.userPin, folder->GetUserPinLength()).data());
  return true;
}

// The handle from NewFile is closed at once, so the new file is left with whatever content NewFile
// gave it.
bool NewFileCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint16_t id, uint32_t type, uint32_t size) {
  KV520::CFileHeader* handle = nullptr;
  const KV520::VfsResult result = vfs.NewFile(id, type, size, &handle);
  if (result != KV520::VFS_OK) {
    port.Tell(OperationFailedText(text::kOpCreateFile, vfs.GetErrorText(result)));
    return false;
  }
  vfs.CloseFile(handle);
  return true;
}

bool ImportCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const std::string& diskPath, uint16_t id,
                   uint32_t type, uint32_t size) {
  // The disk file is checked before anything is allocated in the image, so a missing or unopenable
  // file leaves the image unchanged.
  if (!std::ifstream(diskPath, std::ios::binary)) {
    port.Tell(FormatText(text::kCannotOpenFile, {diskPath}));
    return false;
  }
  // The image takes the file first, so the buffer is never larger than the space it found.
  KV520::CFileHeader* handle = nullptr;
  const KV520::VfsResult result = vfs.NewFile(id, type, size, &handle);
  if (result != KV520::VFS_OK) {
    port.Tell(OperationFailedText(text::kOpImport, vfs.GetErrorText(result)));
    return false;
  }
  // If the read fails after the file has been created, the handle is closed and the entry removed,
  // so no empty file is left behind in the image.
  const std::optional<std::vector<uint8_t>> bytes = ReadDiskFile(diskPath, size);
  if (!bytes) {
    vfs.CloseFile(handle);
    vfs.RemoveFile(id);
    port.Tell(FormatText(text::kCannotOpenFile, {diskPath}));
    return false;
  }
  // Exactly `size` bytes are written, so any part past the end of the disk file is stored as
  // zeros.
  vfs.WriteFile(handle, 0, size, bytes->data());
  vfs.CloseFile(handle);
  return true;
}

// Opens the file by ID in the image's current folder and reads all of it. The type is reported
// only when `type` is not null, and it is set even if the read then fails. The handle is closed
// before the result is checked, so it never stays open.
std::optional<std::vector<uint8_t>> ReadFileForEdit(KV520::CVirtualFileSystem& vfs, uint16_t id, uint8_t* type) {
  KV520::CFileHeader* handle = nullptr;
  if (vfs.OpenFile(id, &handle) != KV520::VFS_OK || handle == nullptr) return std::nullopt;
  if (type != nullptr) *type = handle->GetType();
  std::vector<uint8_t> bytes(handle->GetSize());
  const KV520::VfsResult result = vfs.ReadFile(handle, 0, handle->GetSize(), bytes.data());
  vfs.CloseFile(handle);
  if (result != KV520::VFS_OK) return std::nullopt;
  return bytes;
}

// Writes `bytes` from offset 0 into the file with this ID in the current folder. The handle is
// closed whether or not the write succeeds.
bool WriteEditedFile(KV520::CVirtualFileSystem& vfs, uint16_t id, const std::vector<uint8_t>& bytes) {
  KV520::CFileHeader* handle = nullptr;
  if (vfs.OpenFile(id, &handle) != KV520::VFS_OK || handle == nullptr) return false;
  const KV520::VfsResult result = vfs.WriteFile(handle, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
  vfs.CloseFile(handle);
  return result == KV520::VFS_OK;
}

// Private-key files are written with owner-only permissions; every other type goes through the
// ordinary atomic write.
platform::AtomicWriteResult WriteExportedFile(const std::string& diskPath, uint8_t type,
                                              const std::vector<uint8_t>& bytes) {
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (type == KV520::FILE_TYPE_RSA_PRIVATE)
    return platform::WriteSecretFileAtomically(diskPath, content, platform::SecretFileMode::OwnerOnly);
  return platform::WriteFileAtomically(diskPath, content);
}

// A file that cannot be read returns false with no message. Only a failed disk write is reported,
// as a file I/O error.
bool ExportCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint16_t id, const std::string& diskPath) {
  uint8_t type = 0;
  const std::optional<std::vector<uint8_t>> bytes = ReadFileForEdit(vfs, id, &type);
  if (!bytes) return false;
  if (!WriteExportedFile(diskPath, type, *bytes)) {
    port.Tell(OperationFailedText(text::kOpExport, KV520::VfsSubErrorText(KV520::VFS_SUB_FILE_IO)));
    return false;
  }
  return true;
}

// Rows with a null entry are skipped. A failed removal is reported and the loop goes on with the
// rest, and the result is true when at least one entry was removed.
bool DeleteEntriesCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, const std::vector<EntryRecord>& rows) {
  // Take every row's ID and kind before the first removal.
  std::vector<std::pair<uint16_t, bool>> targets;
  for (const EntryRecord& row : rows) {
    // Each header is read here, before any removal, so none of them is read after a removal has
    // changed the folder.
    if (row.entry != nullptr) targets.emplace_back(row.entry->GetId(), row.entry->IsFolder());
  }
  bool changed = false;
  for (const auto& [id, isFolder] : targets) {
    // IDs are resolved in the image's current folder.
    const KV520::VfsResult result = isFolder ? vfs.RemoveFolder(id) : vfs.RemoveFile(id);
    if (result == KV520::VFS_OK) {
      changed = true;
    } else {
      port.Tell(OperationFailedText(text::kOpDelete, vfs.GetErrorText(result)));
    }
  }
  return changed;
}

bool PasteCommand(KV520::CVirtualFileSystem& vfs, UserPort& port, uint64_t imageSerial,
                  const std::function<void()>& afterEach) {
  // Loops over a copy of the clipboard, so a change to the clipboard during the loop does not
  // alter which entries are pasted.
  const ClipboardEntries remembered = GetClipboardEntries();
  bool changed = false;
  for (const EntryRecord& record : remembered.entries) {
    KV520::CUnknownHeader* entry = ResolveClipboardEntry(vfs, imageSerial, record);
    // The first entry that no longer resolves, for example because the image serial changed, stops
    // the whole paste. Entries already pasted stay in place, and the message is shown once.
    if (entry == nullptr) {
      port.Tell(text::kPasteSourceGone);
      break;
    }
    const KV520::VfsResult result = vfs.Paste(*entry);
    if (result == KV520::VFS_OK) {
      changed = true;
    } else {
      port.Tell(OperationFailedText(text::kOpPaste, vfs.GetErrorText(result)));
    }
    // Runs after every resolved entry, whether its paste succeeded or failed.
    if (afterEach) afterEach();
  }
  return changed;
}

}  // namespace kv::cardshelf
