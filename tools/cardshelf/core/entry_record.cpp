// Path texts of image entries and finding an entry by its path.
#include "cardshelf/entry_record.h"

#include <cstdio>

#include "vfs/hex_id.h"
#include "vfs/virtual_file_system.h"

namespace kv::cardshelf {

// Gives exactly four uppercase, zero-padded hex digits, because a uint16_t never needs more than
// four. For example, 0x3F becomes "003F" and 0xFFFF becomes "FFFF"; the eight-byte buffer holds
// those four digits and the terminating NUL.
std::string IdText(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", id);
  return text;
}

// The root path "\\" already ends in the separator, so only other parents get one added. For
// example, ChildPath("\\", 0x1A) gives "\\001A", and ChildPath("\\001A", 2) gives "\\001A\\0002".
std::string ChildPath(std::string_view parentPath, uint16_t id) {
  std::string path(parentPath);
  if (parentPath != "\\") path += '\\';
  path += IdText(id);
  return path;
}

// Walks down from the root one four-hex-digit component at a time, matching each ID against the
// current folder's child chain. It returns null for a missing root, a path without a leading
// backslash, a wrong-length or non-hex part, a file met mid-path, or an ID with no match. "\\"
// alone yields the root.
KV520::CUnknownHeader* FindEntryByPath(const KV520::CVirtualFileSystem& vfs, std::string_view path) {
  KV520::CUnknownHeader* entry = vfs.GetRoot();
  if (entry == nullptr || path.empty() || path.front() != '\\') return nullptr;
  std::string_view rest = path.substr(1);
  while (!rest.empty()) {
    const size_t end = rest.find('\\');
    const std::string_view part = rest.substr(0, end);
    uint16_t id = 0;
    // ParseHexId takes a NUL-terminated string, and a string_view slice has no terminator of its
    // own, so the part is copied first.
    const std::string component(part);
    if (part.size() != 4 || !entry->IsFolder() || !KV520::ParseHexId(component.c_str(), id)) return nullptr;
    KV520::CUnknownHeader* child = static_cast<KV520::CFolderHeader*>(entry)->GetFirstChild();
    while (child != nullptr && child->GetId() != id) child = child->GetNext();
    if (child == nullptr) return nullptr;
    entry = child;
    // For the last part, `end` is npos and npos + 1 wraps to 0. Without this break, substr would
    // hand back the same text and the loop would never end.
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return entry;
}

}  // namespace kv::cardshelf
