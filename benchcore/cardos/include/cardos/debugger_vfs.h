// The virtual card: the image a token program works on while it runs on the simulator,
// with the card OS's table of open files and the file operations behind the card-OS file
// calls.
//
// The open-file table is the image object's open-handle list used as a fixed table of
// CardMaxOpenFiles slots: a slot is free (null) or holds a file of the tree, and a handle
// is the slot's index (one byte, CARD_NO_HANDLE for none). Every load of the card frees
// every slot.
//
// Every file operation works in the card's current folder, which none of them changes,
// and looks for files only (a folder's ID is never found).
//
// The card remembers the image file it was loaded from and is saved only there
// (SaveToImage), so that a card never replaces another image that the settings may name
// by the time it is saved.
//
// A card without a tree (a reload that failed) answers every file operation with
// VFS_E_UNKNOWN; its detail stays the one of the failed load ("打开文件失败", "文件操作失败",
// "无效的文件格式"), or is "目录不存在" when there was none, so the status always comes
// with a text that says the card is unusable.
#pragma once

#include <cstdint>
#include <string>

#include "vfs/kv520_vfs.h"

namespace KV520 {

// The handle byte of no file.
constexpr uint8_t CARD_NO_HANDLE = 255;

// Modes of CreateOrOpenCardFile (the _create call).
enum : uint8_t {
  CARD_CREATE_OR_OPEN = 0,  // open with the type and size check; create when missing
  CARD_CREATE_NEW = 1,      // create; an existing ID answers VFS_E_EXISTS
  CARD_OPEN_EXISTING = 2,   // open with the type and size check
};

// A file's description as the _get_file_info call exchanges it, in host order.
struct CardFileInfo {
  uint16_t fileId = 0;    // in
  uint8_t fileType = 0;   // out
  uint16_t fileSize = 0;  // out: the low 16 bits of the size
};

class CDebuggerVfs : public CKV520Vfs {
 public:
  // A new image of the card type (a root folder only) with every slot free.
  explicit CDebuggerVfs(int cardType);
  // A card on a copy of a token's image: same tree, card type, serial and customer
  // number, the image's current folder as the card's, every slot free.
  explicit CDebuggerVfs(const CKV520Vfs& image);
  CDebuggerVfs(const CDebuggerVfs& other);
  CDebuggerVfs& operator=(const CDebuggerVfs& other);
  ~CDebuggerVfs() override = default;

  // The base Load; on success the table is sized to the loaded card type's
  // CardMaxOpenFiles, every slot free, and the file becomes the card's image file. A failed
  // load leaves the card without a tree and without an image file.
  VfsResult Load(const char* fileName) override;

  // The image file the card was loaded from (an absolute path); empty for a card that was
  // not loaded from a file (a new card, one made from another image object, or after a
  // failed load). A copy of a card has the same image file.
  const std::string& ImagePath() const { return m_imagePath; }
  // Saves the card into its image file. A card without one is refused with VFS_E_UNKNOWN
  // and the detail VFS_SUB_OPEN_FAILED, writing nothing.
  VfsResult SaveToImage();

  bool HasTree() const { return GetRoot() != nullptr; }
  // Frees every slot of the table (and sizes it to the card type's CardMaxOpenFiles).
  void ResetOpenFileTable();
  // The number of slots; GetOpenFiles() lists them (null for a free slot).
  uint32_t OpenFileTableSize() const { return static_cast<uint32_t>(GetOpenFiles().size()); }

  // The file of that ID into a slot. A file that is already open keeps its slot and is
  // answered at once, without the check; otherwise the last free slot is taken. With
  // `check`, a file of another type answers VFS_E_TYPE_MISMATCH and one of another size
  // VFS_E_SIZE_MISMATCH. Errors: VFS_E_TOO_MANY_OPEN_FILES, VFS_E_FILE_NOT_FOUND.
  // `handle` is CARD_NO_HANDLE unless the answer is VFS_OK.
  VfsResult OpenCardFile(uint16_t fileId, uint8_t* handle, bool check = false, uint8_t fileType = 0,
                         uint32_t fileSize = 0);
  // A new file of zero bytes in the first free slot. Errors: VFS_E_TOO_MANY_OPEN_FILES and
  // those of AddFile (VFS_E_INVALID_PARAMETER, VFS_E_EXISTS, VFS_E_NO_SPACE).
  VfsResult CreateCardFile(uint16_t fileId, uint8_t fileType, uint32_t fileSize, uint8_t* handle);
  // By mode (CARD_CREATE_OR_OPEN, CARD_CREATE_NEW, CARD_OPEN_EXISTING); any other mode
  // answers VFS_E_INVALID_PARAMETER.
  VfsResult CreateOrOpenCardFile(uint16_t fileId, uint8_t fileType, uint32_t fileSize, uint8_t mode,
                                 uint8_t* handle);
  // Frees the slot; a handle beyond the table answers VFS_E_INVALID_HANDLE, a free slot
  // VFS_OK.
  VfsResult CloseCardFile(uint8_t handle);
  // Read or write an open file under the card OS's access rights. Errors:
  // VFS_E_INVALID_HANDLE, VFS_E_ACCESS_DENIED, VFS_E_OUT_OF_RANGE (offset + length beyond
  // the file). Lengths are 32-bit here (a whole program is written in one call); the
  // card-OS calls pass at most 255.
  VfsResult ReadCardFile(uint8_t handle, uint32_t offset, uint32_t length, void* buffer);
  VfsResult WriteCardFile(uint8_t handle, uint32_t offset, uint32_t length, const void* data);
  // Type and size of the file info.fileId; VFS_E_FILE_NOT_FOUND leaves info unchanged.
  VfsResult GetFileInfo(CardFileInfo& info);

  // What every file operation and _exit answer on a card without a tree: VFS_E_UNKNOWN
  // with the detail of the load that failed (see the top of this file).
  VfsResult NoTreeResult();

 private:
  // The file in a slot when the handle names an occupied slot, else null.
  CFileHeader* SlotFile(uint8_t handle) const;

  std::string m_imagePath;
};

// Makes the folder that is current in `source` current in `target` as well, by the IDs of
// its path from the root (the two trees must hold the same folders, as a copy does).
// VFS_E_UNKNOWN with "目录不存在" when `target` lacks one of them.
VfsResult EnterSameFolder(CVirtualFileSystem& target, const CVirtualFileSystem& source);

}  // namespace KV520
