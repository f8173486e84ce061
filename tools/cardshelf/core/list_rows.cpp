// The file list's rows and column widths.
#include "cardshelf/list_rows.h"

#include <algorithm>

#include "vfs/virtual_file_system.h"

namespace kv::cardshelf {

// Maps a file type code to its display text; any code without a case gets the last, default text.
const char* FileTypeText(unsigned type) {
  switch (type) {
    case KV520::FILE_TYPE_EXE:
      return "可执行文件";
    case KV520::FILE_TYPE_DATA:
      return "数据文件";
    case KV520::FILE_TYPE_RSA_PUBLIC:
      return "公钥文件";
    case KV520::FILE_TYPE_RSA_PRIVATE:
      return "私钥文件";
    case KV520::FILE_TYPE_INTERNAL_EXE:
      return "内部可执行文件（不可写）";
    default:
      return "未知文件";
  }
}

// Lists the image's current folder, while each path is built from `currentPath`. The caller must
// therefore pass the path of the folder the image is currently in.
std::vector<ListRow> BuildListRows(const KV520::CVirtualFileSystem& vfs, const std::string& currentPath) {
  std::vector<ListRow> rows;
  for (KV520::CUnknownHeader* entry = vfs.GetFirstEntry(); entry != nullptr; entry = entry->GetNext()) {
    ListRow row;
    row.idText = IdText(entry->GetId());
    row.record.entry = entry;
    row.record.path = ChildPath(currentPath, entry->GetId());
    if (entry->IsFolder()) {
      const auto& folder = *static_cast<KV520::CFolderHeader*>(entry);
      const KV520::CFolderStatistics stats = vfs.GetFolderStatistics(folder);
      // A folder's size column is its total and free size joined by a slash, for example
      // "4096/1024".
      row.sizeText = std::to_string(static_cast<int32_t>(stats.GetTotalSize())) + "/" +
                     std::to_string(static_cast<int32_t>(stats.GetFreeSize()));
      row.typeText = "文件夹";
      row.image = kImageFolder;
    } else {
      const auto& file = *static_cast<KV520::CFileHeader*>(entry);
      row.sizeText = std::to_string(static_cast<int32_t>(file.GetSize()));
      row.typeText = FileTypeText(file.GetType());
      // Both executable types share one icon; every other type gets the data-file icon.
      const bool executable = file.GetType() == KV520::FILE_TYPE_EXE || file.GetType() == KV520::FILE_TYPE_INTERNAL_EXE;
      row.image = executable ? kImageExecutable : kImageDataFile;
    }
    rows.push_back(std::move(row));
  }
  // Reversed like the folder tree, so the entry last in the chain is the top row.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

std::array<int, 4> ColumnWidths(int w) {
  // Each column falls back to 18 when `w` is too small for it. For w = 400 the widths are {110,
  // 130, 80, 40}; for w = 200 they are {18, 130, 18, 18}.
  return {w - 290 > 0 ? w - 290 : 18, w - 130 < 0 ? 18 : 130, w - 210 < 0 ? 18 : 80, w - 250 < 0 ? 18 : 40};
}

}  // namespace kv::cardshelf
