// The virtual card: construction, loading and its table of open files.
#include "cardos/debugger_vfs.h"

#include <filesystem>
#include <system_error>

#include "vfs/card_type.h"

namespace KV520 {

CDebuggerVfs::CDebuggerVfs(int cardType) : CKV520Vfs(cardType) { ResetOpenFileTable(); }

// The copy enters the image's current folder and starts with an all-empty open-file table, so no
// handle from the image carries over. The image path stays empty, so SaveToImage fails until a
// Load.
CDebuggerVfs::CDebuggerVfs(const CKV520Vfs& image) : CKV520Vfs(image) {
  EnterSameFolder(*this, image);
  ResetOpenFileTable();
}

CDebuggerVfs::CDebuggerVfs(const CDebuggerVfs& other) : CDebuggerVfs(static_cast<const CKV520Vfs&>(other)) {
  m_imagePath = other.m_imagePath;
}

// The folder and the table are rebuilt after the base assignment, because only then does this card
// hold the other card's tree.
CDebuggerVfs& CDebuggerVfs::operator=(const CDebuggerVfs& other) {
  if (this == &other) return *this;
  CKV520Vfs::operator=(other);
  EnterSameFolder(*this, other);
  ResetOpenFileTable();
  m_imagePath = other.m_imagePath;
  return *this;
}

VfsResult CDebuggerVfs::Load(const char* fileName) {
  // The path is cleared first so that after a failed load SaveToImage refuses rather than writing
  // over the previously loaded file.
  m_imagePath.clear();
  const VfsResult result = CKV520Vfs::Load(fileName);
  if (result != VFS_OK) return result;
  ResetOpenFileTable();
  // Absolute, so that a later change of the working folder still names the same file.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
  m_imagePath = error ? std::string(fileName) : absolute.string();
  return result;
}

VfsResult CDebuggerVfs::SaveToImage() {
  if (m_imagePath.empty()) return Fail(VFS_SUB_OPEN_FAILED);
  return Save(m_imagePath.c_str());
}

void CDebuggerVfs::ResetOpenFileTable() {
  std::vector<CFileHeader*>& table = OpenFileTable();
  // The table gets the card type's open-file count when a tree exists, and zero slots otherwise.
  table.assign(HasTree() ? CardMaxOpenFiles(GetCardType()) : 0, nullptr);
}

VfsResult CDebuggerVfs::NoTreeResult() {
  // The sub-error from the failed load is kept as the explanation; any other sub-error is answered
  // as a missing folder.
  switch (GetSubError()) {
    case VFS_SUB_OPEN_FAILED:
    case VFS_SUB_FILE_IO:
    case VFS_SUB_BAD_FORMAT:
      return VFS_E_UNKNOWN;  // the failed load's detail says why the card is empty
    default:
      return Fail(VFS_SUB_DIR_NOT_FOUND);
  }
}

// Starting at the target's root, the walk enters the source path's folders by ID, skipping entry 0
// because ChangeDir("\\") already stands at the root. It stops at the first refusal and returns
// it, and it does nothing when the path is empty or the target has no root.
VfsResult EnterSameFolder(CVirtualFileSystem& target, const CVirtualFileSystem& source) {
  const std::vector<CFolderHeader*>& path = source.GetPath();
  if (path.empty() || target.GetRoot() == nullptr) return VFS_OK;
  VfsResult result = target.ChangeDir("\\");
  for (size_t i = 1; i < path.size() && result == VFS_OK; ++i) result = target.EnterFolder(path[i]->GetId());
  return result;
}

}  // namespace KV520
