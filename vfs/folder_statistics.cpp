// The statistics walk over a folder's subtree.
#include <cstdint>
#include <limits>

#include "vfs/card_type.h"
#include "vfs/file_header.h"
#include "vfs/folder_header.h"

namespace KV520 {
namespace {

// Sums are kept in 64 bits so that a tree whose figures pass 32 bits is seen as such.
struct SubtreeSums {
  uint64_t folderFree = 0;
  uint64_t folders = 0;
  uint64_t files = 0;
  uint64_t data = 0;
};

void Walk(const CFolderHeader& folder, SubtreeSums& sums) {
  for (const CUnknownHeader* child = folder.GetFirstChild(); child != nullptr; child = child->GetNext()) {
    if (child->IsFolder()) {
      Walk(static_cast<const CFolderHeader&>(*child), sums);
    } else {
      sums.data += static_cast<const CFileHeader&>(*child).GetSize();
      ++sums.files;
    }
  }
  sums.folderFree += folder.GetFreeSize();
  ++sums.folders;
}

uint32_t Held(uint64_t value) {
  return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(value);
}

}  // namespace

CFolderStatistics CFolderHeader::GetStatistics(int cardType) const {
  SubtreeSums sums;
  Walk(*this, sums);
  const uint64_t total = sums.folderFree + sums.data + uint64_t{CardFolderHeaderSize(cardType)} * sums.folders +
                         uint64_t{CardFileHeaderSize(cardType)} * sums.files;
  return CFolderStatistics(Held(total), GetFreeSize(), Held(sums.folders), Held(sums.files), Held(sums.data));
}

}  // namespace KV520
