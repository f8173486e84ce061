// The one place, inside the library, that edits tree entries behind their public faces:
// links, IDs, free bytes and file sizes. The image object and the archive reader use it to
// keep the space accounting; users of the library only read entries.
#pragma once

#include <cstdint>
#include <memory>

#include "vfs/file_header.h"
#include "vfs/folder_header.h"
#include "vfs/unknown_header.h"

namespace KV520 {

using EntryLink = std::unique_ptr<CUnknownHeader>;

class TreeEdit {
 public:
  static EntryLink& FirstChildLink(CFolderHeader& folder) { return folder.m_firstChild; }
  static EntryLink& NextLink(CUnknownHeader& entry) { return entry.m_next; }

  // Links the child in at the head of the folder's list.
  static void LinkFirst(CFolderHeader& folder, EntryLink child) {
    child->m_next = std::move(folder.m_firstChild);
    folder.m_firstChild = std::move(child);
  }

  // Takes the entry that `link` holds out of its list; `link` then holds its successor.
  static EntryLink Unlink(EntryLink& link) {
    EntryLink entry = std::move(link);
    link = std::move(entry->m_next);
    return entry;
  }

  static void SetFree(CFolderHeader& folder, uint32_t freeSize) { folder.m_free = freeSize; }
  static void SetId(CUnknownHeader& entry, uint16_t id) { entry.m_id = id; }
  // Shortens the file's data; the buffer keeps its allocation.
  static void SetFileSize(CFileHeader& file, uint32_t size) { file.m_data.resize(size); }
};

}  // namespace KV520
