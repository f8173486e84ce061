// Saving the image object to and loading it from a .kvfs archive.
#include <fcntl.h>

#include <filesystem>

#include "platform/unique_fd.h"
#include "vfs/vfs_archive.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

using kv::platform::FileIdentity;

VfsSubError DetailOf(File_Ptr::FILE_EXCEPTION error) {
  return error == File_Ptr::FILE_OPEN_ERROR ? VFS_SUB_OPEN_FAILED : VFS_SUB_FILE_IO;
}

// The file or folder `path` leads to now, links followed, by identity; opened without
// being read (O_PATH), so a device there is never acted on.
std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path, int flags = 0) {
  const kv::platform::UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC | flags));
  return fd ? kv::platform::IdentityOf(fd.Get()) : std::nullopt;
}

// The folder that holds the file `fileName` names, whatever links lead there; nothing
// for a path that names no file in a folder that can be reached.
std::optional<FileIdentity> FolderOf(const std::filesystem::path& fileName) {
  if (!fileName.has_filename()) return std::nullopt;
  return IdentityAt(fileName.has_parent_path() ? fileName.parent_path() : ".", O_DIRECTORY);
}

bool Same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  return a && b && kv::platform::SameFile(*a, *b);
}

}  // namespace

VfsResult CVirtualFileSystem::Save(const char* fileName) {
  m_saveFailure.clear();
  if (!m_root) return Fail(VFS_SUB_DIR_NOT_FOUND);
  // A save back into the file that was read: to the same place (the same name in the same
  // folder, however the path reaches it), where another file may have been put since, or
  // to a path that leads to that very file.
  const std::filesystem::path path = fileName == nullptr ? std::filesystem::path() : fileName;
  const std::optional<FileIdentity> folder = FolderOf(path);
  const bool back = m_fileIdentity && fileName != nullptr &&
                    ((Same(folder, m_folderIdentity) && path.filename() == m_fileName) ||
                     Same(IdentityAt(path), m_fileIdentity));
  std::optional<FileIdentity> saved;
  try {
    VfsArchive::save(fileName, *m_root, m_cardType, &m_saveFailure, back ? m_fileIdentity : std::nullopt, &saved);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  }
  m_fileIdentity = saved;
  m_folderIdentity = folder;
  m_fileName = path.filename().string();
  return VFS_OK;
}

VfsResult CVirtualFileSystem::Load(const char* fileName) {
  m_modified = false;
  m_loadFailure.clear();
  Clear(false);
  std::unique_ptr<CFolderHeader> root;
  int cardType = m_cardType;
  m_fileIdentity.reset();
  m_folderIdentity.reset();
  m_fileName.clear();
  std::optional<FileIdentity> identity;
  try {
    VfsArchive::load(fileName, root, cardType, &m_loadFailure, &identity);
  } catch (File_Ptr::FILE_EXCEPTION error) {
    return Fail(DetailOf(error));
  } catch (const VfsArchive::archive_format_exception&) {
    return Fail(VFS_SUB_BAD_FORMAT);
  }
  m_cardType = cardType;
  InstallRoot(std::move(root));
  const std::filesystem::path path = fileName;
  m_fileIdentity = identity;
  m_folderIdentity = FolderOf(path);
  m_fileName = path.filename().string();
  return VFS_OK;
}

}  // namespace KV520
