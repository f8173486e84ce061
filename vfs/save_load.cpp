// Saving the image object to and loading it from a .kvfs archive.
#include "vfs/vfs_archive.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

VfsSubError DetailOf(File_Ptr::FILE_EXCEPTION error) {
  return error == File_Ptr::FILE_OPEN_ERROR ? VFS_SUB_OPEN_FAILED : VFS_SUB_FILE_IO;
}

}  // namespace

VfsResult CVirtualFileSystem::Save(const char* fileName) {
  m_saveFailure.clear();
  if (!m_root) return Fail(VFS_SUB_DIR_NOT_FOUND);
  try {
    VfsArchive::save(fileName, *m_root, m_cardType, &m_saveFailure);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  }
  return VFS_OK;
}

VfsResult CVirtualFileSystem::Load(const char* fileName) {
  m_modified = false;
  m_loadFailure.clear();
  Clear(false);
  std::unique_ptr<CFolderHeader> root;
  int cardType = m_cardType;
  try {
    VfsArchive::load(fileName, root, cardType, &m_loadFailure);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  } catch (const VfsArchive::archive_format_exception&) {
    return Fail(VFS_SUB_BAD_FORMAT);
  }
  m_cardType = cardType;
  InstallRoot(std::move(root));
  return VFS_OK;
}

}  // namespace KV520
