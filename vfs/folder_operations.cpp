// Creating, removing, pasting and shrinking folders of the current folder.
#include <cstdint>

#include "vfs/card_type.h"
#include "vfs/virtual_file_system.h"
#include "tree_edit.h"

namespace KV520 {

// size counts the new folder's header: for card type 0 with header 102, size 5000 leaves the new
// folder 4898 free and takes 5000 from the current folder.
VfsResult CVirtualFileSystem::CreateFolder(uint16_t id, uint32_t size, CFolderHeader** folder,
                                           const uint8_t* userPin, const uint8_t* devPin) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  // The new folder sits one level below the current path, so that depth is the one tested.
  if (!IsDepthAllowed(static_cast<uint32_t>(m_path.size()) + 1)) return Fail(VFS_SUB_DEPTH_LIMIT);
  if (CardIsReservedId(m_cardType, id)) return VFS_E_EXISTS;
  if (size < CardFolderHeaderSize(m_cardType)) return VFS_E_INVALID_LENGTH;
  if (size > current->GetFreeSize()) return VFS_E_NO_SPACE;
  uint32_t children = 0;
  if (IdExists(id, &children)) return VFS_E_EXISTS;
  if (FolderIsFull(children)) return VFS_E_NO_SPACE;

  // A null PIN takes the card's default, read for the card's PIN length.
  if (userPin == nullptr) userPin = reinterpret_cast<const uint8_t*>(CardDefaultUserPin(m_cardType));
  if (devPin == nullptr) devPin = reinterpret_cast<const uint8_t*>(CardDefaultDevPin(m_cardType));
  auto created = std::make_unique<CFolderHeader>(id, size - CardFolderHeaderSize(m_cardType), userPin, devPin,
                                                 m_cardType);
  CFolderHeader* made = created.get();
  TreeEdit::LinkFirst(*current, std::move(created));
  TreeEdit::SetFree(*current, current->GetFreeSize() - size);
  if (folder != nullptr) *folder = made;
  m_modified = true;
  return VFS_OK;
}

// Deletes the children in list order, recursing into folders and crediting each freed entry's
// space to folder's free size. It stops at the first open file and returns false, leaving the
// entries not yet deleted in place.
bool CVirtualFileSystem::DeleteChildren(CFolderHeader& folder) {
  EntryLink& first = TreeEdit::FirstChildLink(folder);
  // The head is detached, so each child is destroyed when child is overwritten below.
  EntryLink child = std::move(first);
  while (child) {
    EntryLink next = std::move(TreeEdit::NextLink(*child));
    bool stop = false;
    if (child->IsFolder()) {
      auto& subFolder = static_cast<CFolderHeader&>(*child);
      if (DeleteChildren(subFolder)) {
        // The subfolder's free size now includes all it held, so adding its header gives back its
        // whole size.
        TreeEdit::SetFree(folder, folder.GetFreeSize() + subFolder.GetFreeSize() + CardFolderHeaderSize(m_cardType));
      } else {
        // Space freed inside the subfolder stays in its own free size, since the subfolder
        // remains.
        stop = true;
      }
    } else {
      auto& file = static_cast<CFileHeader&>(*child);
      if (IsFileOpen(&file)) {
        stop = true;
      } else {
        TreeEdit::SetFree(folder, folder.GetFreeSize() + file.GetSize() + CardFileHeaderSize(m_cardType));
      }
    }
    if (stop) {
      // The children before this one are gone; this one and the rest stay listed.
      TreeEdit::NextLink(*child) = std::move(next);
      first = std::move(child);
      return false;
    }
    child = std::move(next);  // deletes the child
    // Set for every deletion, so a delete that stops partway is still marked modified.
    m_modified = true;
  }
  return true;
}

// An open file anywhere below makes this fail after the entries before it are already deleted; the
// folder itself stays.
VfsResult CVirtualFileSystem::RemoveFolder(uint16_t id) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  EntryLink* link = FindFolderLink(id);
  if (!*link) return Fail(VFS_SUB_DIR_NOT_FOUND);
  auto& folder = static_cast<CFolderHeader&>(**link);
  if (!DeleteChildren(folder)) return Fail(VFS_SUB_FILE_IN_USE);
  // After DeleteChildren the folder's free size holds all its space, so this returns its full
  // size.
  TreeEdit::SetFree(*current, current->GetFreeSize() + folder.GetFreeSize() + CardFolderHeaderSize(m_cardType));
  TreeEdit::Unlink(*link);
  m_modified = true;
  return VFS_OK;
}

// The whole subtree's size, from statistics, must fit in the current folder's free space.
VfsResult CVirtualFileSystem::PasteFolder(const CFolderHeader& source) {
  CFolderHeader* current = GetCurrentFolder();
  if (current == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  const uint32_t total = source.GetStatistics(m_cardType).GetTotalSize();
  if (current->GetFreeSize() < total) return VFS_E_NO_SPACE;
  uint32_t children = 0;
  if (IdExists(source.GetId(), &children)) return VFS_E_EXISTS;
  if (FolderIsFull(children)) return VFS_E_NO_SPACE;
  // The copy is complete before it is linked in, so a folder pasted into its own subtree
  // is copied as it stood.
  TreeEdit::LinkFirst(*current, std::make_unique<CFolderHeader>(source));
  TreeEdit::SetFree(*current, current->GetFreeSize() - total);
  m_modified = true;
  return VFS_OK;
}

VfsResult CVirtualFileSystem::Paste(const CUnknownHeader& entry) {
  return entry.IsFolder() ? PasteFolder(static_cast<const CFolderHeader&>(entry))
                          : PasteFile(static_cast<const CFileHeader&>(entry));
}

// size is the folder's new total including its header, and only free space can be cut: with header
// 102 and 1000 free, size 602 leaves 500 free and gives 500 to the current folder. A size below
// the header, or one that would grow the folder, is refused.
bool CVirtualFileSystem::ShrinkFolder(CFolderHeader* folder, uint32_t size) {
  CFolderHeader* current = GetCurrentFolder();
  const uint32_t header = CardFolderHeaderSize(m_cardType);
  if (current == nullptr || folder == nullptr) return false;
  if (size < header || size - header > folder->GetFreeSize()) return false;
  TreeEdit::SetFree(*current, current->GetFreeSize() + (folder->GetFreeSize() - (size - header)));
  TreeEdit::SetFree(*folder, size - header);
  m_modified = true;
  return true;
}

}  // namespace KV520
