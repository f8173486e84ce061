// The file list's content, without a window: one row per entry of the current folder,
// and the column widths for a client width.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cardshelf/entry_record.h"

namespace kv::cardshelf {

// Row images: folder, (unused) open folder, data and key files, executables.
enum RowImage { kImageFolder = 0, kImageFolderOpen = 1, kImageDataFile = 2, kImageExecutable = 3 };

struct ListRow {
  std::string idText;
  std::string sizeText;  // folder: "total/free"; file: its size
  std::string typeText;
  int image = kImageFolder;
  EntryRecord record;
};

// The rows of the image's current folder, top to bottom: the reverse of the image's child
// order, so entries created one after another list oldest first. `currentPath` is the
// current path text the rows' paths start with.
std::vector<ListRow> BuildListRows(const KV520::CVirtualFileSystem& vfs, const std::string& currentPath);

// The type text of a file type.
const char* FileTypeText(unsigned type);

// Widths of the four columns for a client width; column 0 takes what the others leave
// less a 40-pixel strip, and never less than 18 pixels.
std::array<int, 4> ColumnWidths(int clientWidth);

}  // namespace kv::cardshelf
