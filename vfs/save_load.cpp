// Saving the image object to and loading it from a .kvfs archive.
#include <filesystem>
#include <system_error>

#include "vfs/vfs_archive.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

VfsSubError DetailOf(File_Ptr::FILE_EXCEPTION error) {
  return error == File_Ptr::FILE_OPEN_ERROR ? VFS_SUB_OPEN_FAILED : VFS_SUB_FILE_IO;
}

// The path as it names a file whatever the working folder is later, so that a save
// recognises the path the image was loaded from however it was written then.
std::string AbsoluteName(const char* fileName) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
  return (error ? std::filesystem::path(fileName) : absolute).lexically_normal().string();
}

}  // namespace

VfsResult CVirtualFileSystem::Save(const char* fileName) {
  m_saveFailure.clear();
  if (!m_root) return Fail(VFS_SUB_DIR_NOT_FOUND);
  const std::string path = fileName == nullptr ? std::string() : AbsoluteName(fileName);
  const bool back = m_fileIdentity && !path.empty() && path == m_filePath;
  std::optional<kv::platform::FileIdentity> saved;
  try {
    VfsArchive::save(fileName, *m_root, m_cardType, &m_saveFailure, back ? m_fileIdentity : std::nullopt, &saved);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  }
  m_filePath = path;
  m_fileIdentity = saved;
  return VFS_OK;
}

VfsResult CVirtualFileSystem::Load(const char* fileName) {
  m_modified = false;
  m_loadFailure.clear();
  Clear(false);
  std::unique_ptr<CFolderHeader> root;
  int cardType = m_cardType;
  m_filePath.clear();
  m_fileIdentity.reset();
  std::optional<kv::platform::FileIdentity> identity;
  try {
    VfsArchive::load(fileName, root, cardType, &m_loadFailure, &identity);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  } catch (const VfsArchive::archive_format_exception&) {
    return Fail(VFS_SUB_BAD_FORMAT);
  }
  m_cardType = cardType;
  InstallRoot(std::move(root));
  m_filePath = AbsoluteName(fileName);
  m_fileIdentity = identity;
  return VFS_OK;
}

}  // namespace KV520
