// Creating, removing, pasting, renaming and shrinking entries of the current folder.
#include <cstdint>

#include "vfs/card_type.h"
#include "vfs/virtual_file_system.h"
#include "tree_edit.h"

namespace KV520 {

// Links the new file at the head of the current folder's children and charges its size plus the
// card's file header size to that folder's free space. It neither opens the file nor sets
// m_modified; the callers do.
VfsResult CVirtualFileSystem::AddFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** file) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  if (!CardIsValidFileType(m_cardType, type)) return VFS_E_INVALID_PARAMETER;
  if (CardIsReservedId(m_cardType, id)) return VFS_E_EXISTS;
  uint32_t children = 0;
  if (IdExists(id, &children)) return VFS_E_EXISTS;
  // The child count comes from the IdExists call just above, so IdExists must run first.
  if (FolderIsFull(children)) return VFS_E_NO_SPACE;
  // Summed in 64 bits: a size near 4 GiB is lack of space, not a small wrapped number.
  const uint64_t needed = uint64_t{size} + CardFileHeaderSize(m_cardType);
  if (current->GetFreeSize() < needed) return VFS_E_NO_SPACE;

  auto created = std::make_unique<CFileHeader>(id, static_cast<uint8_t>(type), size);
  CFileHeader* made = created.get();
  TreeEdit::LinkFirst(*current, std::move(created));
  // needed is no larger than the free size, a 32-bit value, so the cast keeps its value.
  TreeEdit::SetFree(*current, current->GetFreeSize() - static_cast<uint32_t>(needed));
  if (file != nullptr) *file = made;
  return VFS_OK;
}

// The new file joins the open list only when a handle is asked for.
VfsResult CVirtualFileSystem::NewFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** handle) {
  CFileHeader* file = nullptr;
  const VfsResult result = AddFile(id, type, size, &file);
  if (result != VFS_OK) return result;
  if (handle != nullptr) {
    *handle = file;
    m_openFiles.push_back(file);
  }
  m_modified = true;
  return VFS_OK;
}

// An existing file is handed back without being opened, and only if its type matches and it holds
// at least size bytes: a 100-byte file asked for 80 is returned, asked for 120 gives
// VFS_E_SIZE_MISMATCH.
VfsResult CVirtualFileSystem::CreateOrOpenFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** file) {
  CFileHeader* existing = FindFile(id);
  if (existing == nullptr) return AddFile(id, type, size, file);
  if (existing->GetType() != static_cast<uint8_t>(type)) return VFS_E_TYPE_MISMATCH;
  if (existing->GetSize() < size) return VFS_E_SIZE_MISMATCH;
  if (file != nullptr) *file = existing;
  return VFS_OK;
}

VfsResult CVirtualFileSystem::RemoveFile(uint16_t id) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  EntryLink* link = &TreeEdit::FirstChildLink(*current);
  while (*link && ((*link)->IsFolder() || (*link)->GetId() != id)) link = &TreeEdit::NextLink(**link);
  if (!*link) return VFS_E_FILE_NOT_FOUND;
  const auto& file = static_cast<const CFileHeader&>(**link);
  if (IsFileOpen(&file)) return Fail(VFS_SUB_FILE_IN_USE);
  // Credited before Unlink, while file still refers to a live entry.
  TreeEdit::SetFree(*current, current->GetFreeSize() + CardFileHeaderSize(m_cardType) + file.GetSize());
  TreeEdit::Unlink(*link);
  m_modified = true;
  return VFS_OK;
}

// Unlike AddFile, space is checked before the ID and the count of children.
VfsResult CVirtualFileSystem::PasteFile(const CFileHeader& source) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  const uint64_t needed = uint64_t{source.GetSize()} + CardFileHeaderSize(m_cardType);
  if (current->GetFreeSize() < needed) return VFS_E_NO_SPACE;
  uint32_t children = 0;
  if (IdExists(source.GetId(), &children)) return VFS_E_EXISTS;
  if (FolderIsFull(children)) return VFS_E_NO_SPACE;
  TreeEdit::LinkFirst(*current, std::make_unique<CFileHeader>(source));
  TreeEdit::SetFree(*current, current->GetFreeSize() - static_cast<uint32_t>(needed));
  m_modified = true;
  return VFS_OK;
}

VfsResult CVirtualFileSystem::ChangeId(CUnknownHeader* entry, uint16_t newId) {
  if (GetCurrentFolder() == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  if (entry == nullptr) return VFS_E_INVALID_PARAMETER;
  if (CardIsReservedId(m_cardType, newId)) return VFS_E_EXISTS;
  // The entry itself counts: renaming to its own ID is refused too.
  if (IdExists(newId)) return VFS_E_EXISTS;
  TreeEdit::SetId(*entry, newId);
  m_modified = true;
  return VFS_OK;
}

// Gives the cut bytes back to the current folder: shrinking a 100-byte file to 60 adds 40 to its
// free size. Growing is refused, and an equal size still marks the image modified.
bool CVirtualFileSystem::ShrinkFile(CFileHeader* file, uint32_t newSize) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr || file == nullptr || newSize > file->GetSize()) return false;
  TreeEdit::SetFree(*current, current->GetFreeSize() + (file->GetSize() - newSize));
  TreeEdit::SetFileSize(*file, newSize);
  m_modified = true;
  return true;
}

}  // namespace KV520
