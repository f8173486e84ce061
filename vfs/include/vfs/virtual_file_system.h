// The image object: a token's folder and file tree in memory with its current folder, open
// file handles, card type, modified flag and the detail code of its last failure.
//
// Every operation answers a VfsResult and throws nothing. A refused operation changes
// nothing but the detail code it names (RemoveFolder stopping at an open file is the one
// partial effect). VFS_E_UNKNOWN means "see GetSubError()"; GetErrorText gives its text.
//
// An object without a tree (default constructor, failed Load) is meant only to be loaded,
// cleared or destroyed; other operations on it answer VFS_E_UNKNOWN with
// VFS_SUB_DIR_NOT_FOUND (there is no folder to work in) rather than touching anything.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "vfs/access_check.h"
#include "vfs/file_header.h"
#include "vfs/folder_header.h"
#include "vfs/folder_statistics.h"
#include "vfs/vfs_result.h"

namespace KV520 {

class CVirtualFileSystem {
 public:
  // An object without a tree, card type -1.
  CVirtualFileSystem();
  // A new image: a root folder 3F00 with the card type's capacity less one folder header
  // free and the card type's default PINs.
  explicit CVirtualFileSystem(int cardType);
  // Deep-copies the tree (children reversed at every level, as every folder copy does);
  // the copy's current folder is its root and it has no open files.
  CVirtualFileSystem(const CVirtualFileSystem& other);
  // Replaces the tree by a deep copy of the other's; open files are closed, the current
  // folder becomes the root, the detail code is cleared and the object is modified.
  CVirtualFileSystem& operator=(const CVirtualFileSystem& other);

  // Whether a folder may be created where the path would be `pathLength` folders long.
  // No limit here; the token's image limits it.
  virtual bool IsDepthAllowed(uint32_t pathLength) const;
  virtual ~CVirtualFileSystem();
  // Writes the image to a .kvfs archive (atomically: the old file survives any failure).
  // A save to the path the image was loaded from (or last saved to) goes into that very
  // file only: where another file has been put at its name since, it is refused with
  // VFS_SUB_OPEN_FAILED and GetSaveFailure says so; where the name is free, the file is
  // made anew. Another user's file never gets the image's PINs unless it is that file.
  virtual VfsResult Save(const char* fileName);
  // Why the last Save failed, in words for a person (UTF-8; the file's path, the reason and,
  // where its old content is kept in a journal beside it, that journal); empty after a
  // Save that succeeded or that failed before any file was touched.
  const std::string& GetSaveFailure() const { return m_saveFailure; }
  // Replaces the image by a .kvfs archive; on failure the object is left without a tree.
  virtual VfsResult Load(const char* fileName);
  // Why the last Load failed where the file's text alone does not say it, in words for a
  // person (UTF-8): a FIFO or device named as the image ("cannot read <file>: not a
  // regular file"), or a rewrite of the file in place that was interrupted and cannot be
  // undone now, with the reason, the journal that holds the old content and its owner;
  // else empty.
  const std::string& GetLoadFailure() const { return m_loadFailure; }

  // Texts of the codes this object answered: for VFS_E_UNKNOWN the detail's text.
  const char* GetErrorText(int32_t result) const;
  VfsSubError GetSubError() const { return m_subError; }

  // ---- Queries (the current folder is the last folder of the path) ----
  CFolderHeader* GetRoot() const { return m_root.get(); }
  CFolderHeader* GetCurrentFolder() const { return m_path.empty() ? nullptr : m_path.back(); }
  // Root first, current folder last; empty without a tree.
  const std::vector<CFolderHeader*>& GetPath() const { return m_path; }
  // The current folder's newest child, or null.
  CUnknownHeader* GetFirstEntry() const;
  CFolderHeader* FindFolder(uint16_t id) const;
  CFileHeader* FindFile(uint16_t id) const;
  // Whether a child of `folder` (null: the current folder) has the ID. `count` receives the
  // children examined: up to and including the match, or all of them.
  bool IdExists(uint16_t id, uint32_t* count = nullptr, const CFolderHeader* folder = nullptr) const;
  CFolderStatistics GetFolderStatistics(const CFolderHeader& folder) const;
  bool IsModified() const { return m_modified; }
  int GetCardType() const { return m_cardType; }
  uint32_t GetFileHeaderSize() const;
  uint32_t GetUserPinLength() const;
  uint32_t GetDevPinLength() const;
  bool IsFileOpen(const CFileHeader* file) const;
  // First occurrence of the file in GetOpenFiles(), or its end.
  std::vector<CFileHeader*>::const_iterator FindOpenFile(const CFileHeader* file) const;
  const std::vector<CFileHeader*>& GetOpenFiles() const { return m_openFiles; }

  // ---- Changes of the current folder ----
  // `size` is the folder's whole allocation (header included). Null PINs take the card
  // type's defaults. Checks: depth, reserved ID, size below the header, space, duplicate
  // ID, full folder.
  VfsResult CreateFolder(uint16_t id, uint32_t size, CFolderHeader** folder = nullptr,
                         const uint8_t* userPin = nullptr, const uint8_t* devPin = nullptr);
  // Creates a closed file of zero bytes without marking the image modified. Checks: type,
  // reserved ID, duplicate ID, full folder, space.
  VfsResult AddFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** file);
  // AddFile and mark modified; with a handle pointer the new file is also opened.
  VfsResult NewFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** handle = nullptr);
  // The existing file of that ID when its type matches and it is at least `size` bytes
  // (it keeps its size and data); else AddFile.
  VfsResult CreateOrOpenFile(uint16_t id, uint32_t type, uint32_t size, CFileHeader** file);
  VfsResult RemoveFile(uint16_t id);
  // Deletes the folder's subtree. Meeting an open file stops the walk: what was deleted
  // so far stays deleted (and its space is credited), the rest stays in place.
  VfsResult RemoveFolder(uint16_t id);
  // Copy an entry (a folder with its whole subtree) from any image of the same card type,
  // or from this one, into the current folder. Checks: space, duplicate ID, full folder.
  VfsResult PasteFolder(const CFolderHeader& source);
  VfsResult PasteFile(const CFileHeader& source);
  VfsResult Paste(const CUnknownHeader& entry);
  // Renames an entry of the current folder.
  VfsResult ChangeId(CUnknownHeader* entry, uint16_t newId);
  // Shrink a file or a sub-folder of the current folder, giving the bytes to the folder.
  bool ShrinkFile(CFileHeader* file, uint32_t newSize);
  bool ShrinkFolder(CFolderHeader* folder, uint32_t size);
  // Deletes the tree, the path and the open handles; with `createRoot` installs a new
  // root. Does nothing on an object without a tree.
  void Clear(bool createRoot);

  // ---- Handles: a handle is the file's pointer and lives until the file is deleted ----
  VfsResult OpenFile(uint16_t id, CFileHeader** handle);
  VfsResult CloseFile(CFileHeader* handle);
  // Read and write open files with no access check.
  VfsResult ReadFile(CFileHeader* handle, uint32_t offset, uint32_t length, void* buffer) const;
  VfsResult WriteFile(CFileHeader* handle, uint32_t offset, uint32_t length, const void* data);
  // Read and write any file entry under an access check; offset + length must not pass
  // the file's end.
  VfsResult ReadFileData(const CFileHeader* file, uint32_t offset, uint32_t length, void* buffer,
                         AccessCheck check) const;
  VfsResult WriteFileData(CFileHeader* file, uint32_t offset, uint32_t length, const void* data,
                          AccessCheck check);

  // ---- Navigation ----
  // Moves the current folder by a path text: "\" the root, ".." the parent, four-digit
  // hexadecimal folder IDs joined by "\", absolute with a leading "\".
  VfsResult ChangeDir(const char* path);
  // Makes a child folder of the current folder current (no depth test).
  VfsResult EnterFolder(uint16_t id);

  // ---- RSA keys ----
  // Generates an RSA key pair (512, 1024 or 2048 bits) into a public-key and a
  // private-key file of the current folder, creating them or reusing large enough ones.
  VfsResult GenerateRsaKeyPair(uint16_t publicId, uint16_t privateId, uint32_t bits);

 protected:
  // The open-handle list. A derived class may use it as a fixed table with null slots.
  std::vector<CFileHeader*>& OpenFileTable() { return m_openFiles; }
  // Records a detail and answers VFS_E_UNKNOWN.
  VfsResult Fail(VfsSubError detail);
  void SetModified() { m_modified = true; }
  // The link (first-child field or a sibling's next field) that holds the current folder's
  // first child folder with the ID, or the terminating null link; null without a tree.
  std::unique_ptr<CUnknownHeader>* FindFolderLink(uint16_t id);

 private:
  void InstallRoot(std::unique_ptr<CFolderHeader> root);
  void InstallNewRoot();
  bool FolderIsFull(uint32_t childCount) const;
  // Deletes a folder's children; false when it stopped at an open file.
  bool DeleteChildren(CFolderHeader& folder);

  std::vector<CFileHeader*> m_openFiles;
  std::unique_ptr<CFolderHeader> m_root;
  std::vector<CFolderHeader*> m_path;
  int m_cardType = -1;
  bool m_modified = false;
  VfsSubError m_subError = VFS_SUB_NONE;
  std::string m_saveFailure;
  std::string m_loadFailure;
  // The file the tree was last loaded from or saved to, and where its path put it: the
  // folder (by identity, whatever links led there) and the name in it. A save to that
  // place, or to a path that leads to that very file, is a save back into it. Copies of
  // the image share them.
  std::optional<kv::platform::FileIdentity> m_fileIdentity;
  std::optional<kv::platform::FileIdentity> m_folderIdentity;
  std::string m_fileName;
};

}  // namespace KV520
