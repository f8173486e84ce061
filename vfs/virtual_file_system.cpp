// The image object: construction, copying, queries, clearing and error texts.
#include "vfs/virtual_file_system.h"

#include <algorithm>

#include "vfs/card_type.h"
#include "tree_edit.h"

namespace KV520 {

namespace {
constexpr uint16_t kRootId = 0x3F00;
}  // namespace

CVirtualFileSystem::CVirtualFileSystem() = default;

// Only this constructor installs a root. The default one leaves m_root empty, and the queries
// below then return null or fail.
CVirtualFileSystem::CVirtualFileSystem(int cardType) : m_cardType(cardType) { InstallNewRoot(); }

CVirtualFileSystem::CVirtualFileSystem(const CVirtualFileSystem& other)
    : m_cardType(other.m_cardType),
      m_fileIdentity(other.m_fileIdentity),
      m_folderIdentity(other.m_folderIdentity),
      m_fileName(other.m_fileName) {
  // The copied tree gets a path holding only its root. Open files, the detail code and the
  // modified flag keep their defaults.
  if (other.m_root) InstallRoot(std::make_unique<CFolderHeader>(*other.m_root));
}

CVirtualFileSystem& CVirtualFileSystem::operator=(const CVirtualFileSystem& other) {
  if (this == &other) return *this;
  // Copy first, so that a failed allocation leaves this object as it was.
  std::unique_ptr<CFolderHeader> copy = other.m_root ? std::make_unique<CFolderHeader>(*other.m_root) : nullptr;
  m_cardType = other.m_cardType;
  m_fileIdentity = other.m_fileIdentity;
  m_folderIdentity = other.m_folderIdentity;
  m_fileName = other.m_fileName;
  m_subError = VFS_SUB_NONE;
  m_openFiles.clear();
  // The image is marked modified only when a tree is dropped or installed, so assigning one
  // rootless image to another leaves the flag clear.
  if (m_root) {
    m_path.clear();
    m_root.reset();
    m_modified = true;
  }
  if (copy) {
    InstallRoot(std::move(copy));
    m_modified = true;
  }
  return *this;
}

CVirtualFileSystem::~CVirtualFileSystem() = default;

// The plain image ignores the depth and accepts every level.
bool CVirtualFileSystem::IsDepthAllowed(uint32_t) const { return true; }

void CVirtualFileSystem::InstallRoot(std::unique_ptr<CFolderHeader> root) {
  m_root = std::move(root);
  // The path restarts with the root alone, so the root becomes the current folder.
  m_path.assign(1, m_root.get());
}

void CVirtualFileSystem::InstallNewRoot() {
  // The root's free space is the card capacity less one folder header size; for card 0 that is
  // 61886.
  InstallRoot(std::make_unique<CFolderHeader>(
      kRootId, CardCapacity(m_cardType) - CardFolderHeaderSize(m_cardType),
      reinterpret_cast<const uint8_t*>(CardDefaultUserPin(m_cardType)),
      reinterpret_cast<const uint8_t*>(CardDefaultDevPin(m_cardType)), m_cardType));
}

void CVirtualFileSystem::Clear(bool createRoot) {
  if (!m_root) return;
  // Open handles and the path point into the tree, so they are emptied before the root, and with
  // it every entry, is freed.
  m_openFiles.clear();
  m_path.clear();
  m_root.reset();
  if (createRoot) {
    InstallNewRoot();
    m_modified = true;
  }
}

// The detail is stored for GetErrorText, which reports it for the generic code returned here.
VfsResult CVirtualFileSystem::Fail(VfsSubError detail) {
  m_subError = detail;
  return VFS_E_UNKNOWN;
}

const char* CVirtualFileSystem::GetErrorText(int32_t result) const {
  return result == VFS_E_UNKNOWN ? VfsSubErrorText(m_subError) : VfsResultText(result);
}

CUnknownHeader* CVirtualFileSystem::GetFirstEntry() const {
  const CFolderHeader* folder = GetCurrentFolder();
  return folder ? folder->GetFirstChild() : nullptr;
}

CFolderHeader* CVirtualFileSystem::FindFolder(uint16_t id) const {
  // Only the current folder's direct children are searched, newest first.
  for (CUnknownHeader* entry = GetFirstEntry(); entry != nullptr; entry = entry->GetNext()) {
    if (entry->IsFolder() && entry->GetId() == id) return static_cast<CFolderHeader*>(entry);
  }
  return nullptr;
}

CFileHeader* CVirtualFileSystem::FindFile(uint16_t id) const {
  for (CUnknownHeader* entry = GetFirstEntry(); entry != nullptr; entry = entry->GetNext()) {
    if (!entry->IsFolder() && entry->GetId() == id) return static_cast<CFileHeader*>(entry);
  }
  return nullptr;
}

std::unique_ptr<CUnknownHeader>* CVirtualFileSystem::FindFolderLink(uint16_t id) {
  CFolderHeader* folder = GetCurrentFolder();
  if (folder == nullptr) return nullptr;
  EntryLink* link = &TreeEdit::FirstChildLink(*folder);
  while (*link && !((*link)->IsFolder() && (*link)->GetId() == id)) link = &TreeEdit::NextLink(**link);
  return link;
}

bool CVirtualFileSystem::IdExists(uint16_t id, uint32_t* count, const CFolderHeader* folder) const {
  // A null folder means the current one. Without a tree the loop runs zero times and reports a
  // count of 0.
  if (folder == nullptr) folder = GetCurrentFolder();
  uint32_t examined = 0;
  bool found = false;
  for (const CUnknownHeader* entry = folder ? folder->GetFirstChild() : nullptr; entry != nullptr;
       entry = entry->GetNext()) {
    ++examined;
    // The entry kind is not checked, so a file and a folder cannot share an id within one folder.
    if (entry->GetId() == id) {
      found = true;
      break;
    }
  }
  // The count includes the matching entry, or every child when there is no match.
  if (count != nullptr) *count = examined;
  return found;
}

CFolderStatistics CVirtualFileSystem::GetFolderStatistics(const CFolderHeader& folder) const {
  return folder.GetStatistics(m_cardType);
}

uint32_t CVirtualFileSystem::GetFileHeaderSize() const { return CardFileHeaderSize(m_cardType); }

uint32_t CVirtualFileSystem::GetUserPinLength() const { return CardUserPinLength(m_cardType); }

uint32_t CVirtualFileSystem::GetDevPinLength() const { return CardDevPinLength(m_cardType); }

bool CVirtualFileSystem::IsFileOpen(const CFileHeader* file) const { return FindOpenFile(file) != m_openFiles.end(); }

std::vector<CFileHeader*>::const_iterator CVirtualFileSystem::FindOpenFile(const CFileHeader* file) const {
  return std::find(m_openFiles.begin(), m_openFiles.end(), file);
}

bool CVirtualFileSystem::FolderIsFull(uint32_t childCount) const {
  // A loaded archive may hold more children than the card allows; such a folder is full too.
  return childCount >= CardMaxEntries(m_cardType);
}

}  // namespace KV520
