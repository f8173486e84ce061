// Moving the current folder by path texts and by folder IDs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vfs/hex_id.h"
#include "vfs/virtual_file_system.h"

namespace KV520 {
namespace {

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Where the components of a path text start from, and what they are.
struct ParsedPath {
  enum Kind { kInvalid, kParent, kRoot, kComponents } kind = kInvalid;
  size_t baseLength = 0;  // path elements kept before the components
  std::vector<uint16_t> components;
};

// Parses the components from `p` on; FALSE when the text does not parse.
bool ParseComponents(const char* p, std::vector<uint16_t>& components) {
  for (;;) {
    uint16_t id = 0;
    if (!ParseHexId(p, id)) return false;
    components.push_back(id);
    p = SkipBlanks(p + 4);
    if (*p == '\0') return true;
    if (*p == '\\') {
      p = SkipBlanks(p + 1);
      if (*p == '\0') return true;  // a trailing backslash is allowed
    }
    // Anything else starts the next component right here: "0001 0002" is "0001\0002".
  }
}

ParsedPath ParsePath(const char* text, size_t pathLength) {
  ParsedPath parsed;
  const char* p = SkipBlanks(text);
  if (*p == '.') {
    if (p[1] != '.') return parsed;
    p = SkipBlanks(p + 2);
    if (*p == '\0') {
      parsed.kind = ParsedPath::kParent;
      return parsed;
    }
    if (*p != '\\') return parsed;
    p = SkipBlanks(p + 1);
    if (*p == '\0') {
      parsed.kind = ParsedPath::kParent;
      return parsed;
    }
    parsed.baseLength = pathLength > 1 ? pathLength - 1 : 1;
  } else if (*p == '\\') {
    p = SkipBlanks(p + 1);
    if (*p == '\0') {
      parsed.kind = ParsedPath::kRoot;
      return parsed;
    }
    parsed.baseLength = 1;
  } else {
    parsed.baseLength = pathLength;
  }
  if (ParseComponents(p, parsed.components)) parsed.kind = ParsedPath::kComponents;
  return parsed;
}

}  // namespace

VfsResult CVirtualFileSystem::ChangeDir(const char* path) {
  if (path == nullptr) return Fail(VFS_SUB_INVALID_PATH);
  const ParsedPath parsed = ParsePath(path, m_path.size());
  if (parsed.kind == ParsedPath::kInvalid) return Fail(VFS_SUB_INVALID_PATH);
  if (m_path.empty()) return Fail(VFS_SUB_DIR_NOT_FOUND);

  switch (parsed.kind) {
    case ParsedPath::kParent:
      if (m_path.size() > 1) m_path.pop_back();
      return VFS_OK;
    case ParsedPath::kRoot:
      m_path.erase(m_path.begin() + 1, m_path.end());
      return VFS_OK;
    default:
      break;
  }
  // Work on a copy so that a missing folder leaves the path exactly as it was.
  std::vector<CFolderHeader*> walked(m_path.begin(), m_path.begin() + static_cast<std::ptrdiff_t>(parsed.baseLength));
  for (uint16_t id : parsed.components) {
    CFolderHeader* next = nullptr;
    for (CUnknownHeader* entry = walked.back()->GetFirstChild(); entry != nullptr; entry = entry->GetNext()) {
      if (entry->IsFolder() && entry->GetId() == id) {
        next = static_cast<CFolderHeader*>(entry);
        break;
      }
    }
    if (next == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
    walked.push_back(next);
  }
  m_path = std::move(walked);
  return VFS_OK;
}

VfsResult CVirtualFileSystem::EnterFolder(uint16_t id) {
  CFolderHeader* folder = FindFolder(id);
  if (folder == nullptr) return Fail(VFS_SUB_DIR_NOT_FOUND);
  m_path.push_back(folder);
  return VFS_OK;
}

}  // namespace KV520
