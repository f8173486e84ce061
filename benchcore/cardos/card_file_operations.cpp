// The virtual card's file operations behind the card-OS file calls: open, create, close,
// read, write and describe files of the current folder through the open-file table.
#include "cardos/debugger_vfs.h"

#include <algorithm>

#include "vfs/access_check.h"

namespace KV520 {
namespace {

// Slots that a handle byte can name: handle 255 means none.
uint32_t HandleSlots(const std::vector<CFileHeader*>& table) {
  // The handle count is capped at CARD_NO_HANDLE, so a handle byte of 255 never names a slot; a
  // table of 300 entries gives slots 0 to 254.
  return static_cast<uint32_t>(std::min<size_t>(table.size(), CARD_NO_HANDLE));
}

}  // namespace

CFileHeader* CDebuggerVfs::SlotFile(uint8_t handle) const {
  // Handles past the last slot, including CARD_NO_HANDLE, give nullptr without indexing the table.
  // An empty slot also gives nullptr, so callers report both cases as an invalid handle.
  return handle < HandleSlots(GetOpenFiles()) ? GetOpenFiles()[handle] : nullptr;
}

// If the id already sits in a slot, that slot is returned even when check is true, so its type and
// size are not compared.
VfsResult CDebuggerVfs::OpenCardFile(uint16_t fileId, uint8_t* handle, bool check, uint8_t fileType,
                                     uint32_t fileSize) {
  *handle = CARD_NO_HANDLE;
  if (!HasTree()) return NoTreeResult();
  std::vector<CFileHeader*>& table = OpenFileTable();
  // An open file answers with its slot, unchecked; otherwise the last free slot is taken.
  uint32_t freeSlot = CARD_NO_HANDLE;
  // freeSlot is overwritten at every empty slot, so the last one wins: with slots 0 and 3 empty it
  // becomes 3. The scan still goes on after empty slots, so an id open in a later slot is found.
  for (uint32_t slot = 0; slot < HandleSlots(table); ++slot) {
    if (table[slot] == nullptr) {
      freeSlot = slot;
    } else if (table[slot]->GetId() == fileId) {
      *handle = static_cast<uint8_t>(slot);
      return VFS_OK;
    }
  }
  // A full table is rejected before the lookup, so a missing file then reports too many open files
  // rather than file not found.
  if (freeSlot == CARD_NO_HANDLE) return VFS_E_TOO_MANY_OPEN_FILES;
  CFileHeader* file = FindFile(fileId);
  if (file == nullptr) return VFS_E_FILE_NOT_FOUND;
  // Type is compared before size, and the table is written only after both pass, so a mismatch
  // leaves every slot unchanged.
  if (check && file->GetType() != fileType) return VFS_E_TYPE_MISMATCH;
  if (check && file->GetSize() != fileSize) return VFS_E_SIZE_MISMATCH;
  table[freeSlot] = file;
  *handle = static_cast<uint8_t>(freeSlot);
  return VFS_OK;
}

// Unlike OpenCardFile, this takes the lowest empty slot and does not look for the id among open
// files.
VfsResult CDebuggerVfs::CreateCardFile(uint16_t fileId, uint8_t fileType, uint32_t fileSize, uint8_t* handle) {
  *handle = CARD_NO_HANDLE;
  if (!HasTree()) return NoTreeResult();
  std::vector<CFileHeader*>& table = OpenFileTable();
  uint32_t slot = 0;
  while (slot < HandleSlots(table) && table[slot] != nullptr) ++slot;
  // The slot is found before AddFile, so a full table creates no file.
  if (slot == HandleSlots(table)) return VFS_E_TOO_MANY_OPEN_FILES;
  CFileHeader* file = nullptr;
  const VfsResult result = AddFile(fileId, fileType, fileSize, &file);
  // On an AddFile failure the table and the modified flag stay as they were.
  if (result != VFS_OK) return result;
  table[slot] = file;
  SetModified();
  *handle = static_cast<uint8_t>(slot);
  return VFS_OK;
}

VfsResult CDebuggerVfs::CreateOrOpenCardFile(uint16_t fileId, uint8_t fileType, uint32_t fileSize, uint8_t mode,
                                             uint8_t* handle) {
  *handle = CARD_NO_HANDLE;
  switch (mode) {
    case CARD_CREATE_OR_OPEN: {
      // Only VFS_E_FILE_NOT_FOUND falls through to creation. A mismatch or a full table is
      // returned as it is.
      const VfsResult result = OpenCardFile(fileId, handle, true, fileType, fileSize);
      return result == VFS_E_FILE_NOT_FOUND ? CreateCardFile(fileId, fileType, fileSize, handle) : result;
    }
    case CARD_CREATE_NEW:
      return CreateCardFile(fileId, fileType, fileSize, handle);
    case CARD_OPEN_EXISTING:
      return OpenCardFile(fileId, handle, true, fileType, fileSize);
    default:
      // An unknown mode still reports the missing tree first, in the same order as the other
      // calls.
      return HasTree() ? VFS_E_INVALID_PARAMETER : NoTreeResult();
  }
}

VfsResult CDebuggerVfs::CloseCardFile(uint8_t handle) {
  if (!HasTree()) return NoTreeResult();
  // Only the range is checked, so closing an already empty slot succeeds. Clearing the slot leaves
  // the file in the tree.
  if (handle >= HandleSlots(GetOpenFiles())) return VFS_E_INVALID_HANDLE;
  OpenFileTable()[handle] = nullptr;
  return VFS_OK;
}

VfsResult CDebuggerVfs::ReadCardFile(uint8_t handle, uint32_t offset, uint32_t length, void* buffer) {
  if (!HasTree()) return NoTreeResult();
  CFileHeader* file = SlotFile(handle);
  if (file == nullptr) return VFS_E_INVALID_HANDLE;
  // IsReadableFile is handed to ReadFileData as the access test, as IsWritableFile is for writes.
  return ReadFileData(file, offset, length, buffer, IsReadableFile);
}

VfsResult CDebuggerVfs::WriteCardFile(uint8_t handle, uint32_t offset, uint32_t length, const void* data) {
  if (!HasTree()) return NoTreeResult();
  CFileHeader* file = SlotFile(handle);
  if (file == nullptr) return VFS_E_INVALID_HANDLE;
  return WriteFileData(file, offset, length, data, IsWritableFile);
}

VfsResult CDebuggerVfs::GetFileInfo(CardFileInfo& info) {
  if (!HasTree()) return NoTreeResult();
  const CFileHeader* file = FindFile(info.fileId);
  if (file == nullptr) return VFS_E_FILE_NOT_FOUND;
  info.fileType = file->GetType();
  // The size is cut to 16 bits: 0x12345 becomes 0x2345.
  info.fileSize = static_cast<uint16_t>(file->GetSize());
  return VFS_OK;
}

}  // namespace KV520
