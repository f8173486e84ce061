// Open file handles and reading and writing file data.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

// Inside the file when offset + length, summed without overflow, stays within its size.
bool IsInside(const CFileHeader& file, uint32_t offset, uint32_t length) {
  // With offset 0xFFFFFFFF and length 2 on a 10-byte file, a 32-bit sum would wrap to 1 and pass;
  // the 64-bit sum 4294967297 fails.
  return uint64_t{offset} + length <= file.GetSize();
}

}  // namespace

// The handle is written even on failure, as null. Each successful open appends one entry, so a
// file opened twice needs two closes.
VfsResult CVirtualFileSystem::OpenFile(uint16_t id, CFileHeader** handle) {
  CFileHeader* file = FindFile(id);
  if (handle != nullptr) *handle = file;
  if (file == nullptr) return VFS_E_FILE_NOT_FOUND;
  m_openFiles.push_back(file);
  return VFS_OK;
}

// Only the first matching entry is erased, undoing one OpenFile.
VfsResult CVirtualFileSystem::CloseFile(CFileHeader* handle) {
  // A null handle never matches, also not a free slot of a derived class's table.
  const auto position = handle ? std::find(m_openFiles.begin(), m_openFiles.end(), handle) : m_openFiles.end();
  if (position == m_openFiles.end()) return VFS_E_INVALID_HANDLE;
  m_openFiles.erase(position);
  return VFS_OK;
}

// Only handles in the open list get through, and then only with AllowRead's consent.
VfsResult CVirtualFileSystem::ReadFile(CFileHeader* handle, uint32_t offset, uint32_t length, void* buffer) const {
  if (handle == nullptr || !IsFileOpen(handle)) return VFS_E_INVALID_HANDLE;
  return ReadFileData(handle, offset, length, buffer, AllowRead);
}

VfsResult CVirtualFileSystem::WriteFile(CFileHeader* handle, uint32_t offset, uint32_t length, const void* data) {
  if (handle == nullptr || !IsFileOpen(handle)) return VFS_E_INVALID_HANDLE;
  return WriteFileData(handle, offset, length, data, AllowWrite);
}

// Checks run as null, access, then range; a zero-length read inside the file succeeds without
// touching buffer.
VfsResult CVirtualFileSystem::ReadFileData(const CFileHeader* file, uint32_t offset, uint32_t length, void* buffer,
                                           AccessCheck check) const {
  if (file == nullptr) return VFS_E_INVALID_HANDLE;
  if (!check(*file, m_cardType)) return VFS_E_ACCESS_DENIED;
  if (!IsInside(*file, offset, length)) return VFS_E_OUT_OF_RANGE;
  if (length != 0) std::memcpy(buffer, file->GetData() + offset, length);
  return VFS_OK;
}

// m_modified is set only after every check passes, a zero-length write included.
VfsResult CVirtualFileSystem::WriteFileData(CFileHeader* file, uint32_t offset, uint32_t length, const void* data,
                                            AccessCheck check) {
  if (file == nullptr) return VFS_E_INVALID_HANDLE;
  if (!check(*file, m_cardType)) return VFS_E_ACCESS_DENIED;
  if (!IsInside(*file, offset, length)) return VFS_E_OUT_OF_RANGE;
  if (length != 0) std::memcpy(file->GetData() + offset, data, length);
  m_modified = true;
  return VFS_OK;
}

}  // namespace KV520
