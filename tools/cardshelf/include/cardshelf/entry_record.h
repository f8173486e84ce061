// EntryRecord: the item data of the tree's folder items and the list's rows: the image
// entry an item shows and its absolute path text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KV520 {
class CUnknownHeader;
class CFolderHeader;
class CVirtualFileSystem;
}  // namespace KV520

namespace kv::cardshelf {

struct EntryRecord {
  KV520::CUnknownHeader* entry = nullptr;
  std::string path;
};

// An ID as four upper-case hexadecimal digits.
std::string IdText(uint16_t id);

// The path of a child: the parent's path, "\" unless the parent is the root "\", the ID.
std::string ChildPath(std::string_view parentPath, uint16_t id);

// The entry at an absolute path ("\" is the root folder), walking the image's tree from
// its root without moving the current folder; null when no entry has that path.
KV520::CUnknownHeader* FindEntryByPath(const KV520::CVirtualFileSystem& vfs, std::string_view path);

}  // namespace kv::cardshelf
