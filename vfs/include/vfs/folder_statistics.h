// Figures of a folder's subtree: its whole allocation, own free bytes and what it holds.
#pragma once

#include <cstdint>

namespace KV520 {

class CFolderStatistics {
 public:
  CFolderStatistics() = default;
  CFolderStatistics(uint32_t totalSize, uint32_t freeSize, uint32_t folderCount, uint32_t fileCount,
                    uint32_t dataSize)
      : m_totalSize(totalSize),
        m_freeSize(freeSize),
        m_folderCount(folderCount),
        m_fileCount(fileCount),
        m_dataSize(dataSize) {}

  // Free bytes of every folder of the subtree + data bytes + the header sizes of every
  // folder and file: the folder's whole allocation in its parent.
  uint32_t GetTotalSize() const { return m_totalSize; }
  // The folder's own free bytes.
  uint32_t GetFreeSize() const { return m_freeSize; }
  // Folders of the subtree, the folder itself included.
  uint32_t GetFolderCount() const { return m_folderCount; }
  uint32_t GetFileCount() const { return m_fileCount; }
  // Data bytes of every file of the subtree.
  uint32_t GetDataSize() const { return m_dataSize; }

 private:
  uint32_t m_totalSize = 0;
  uint32_t m_freeSize = 0;
  uint32_t m_folderCount = 0;
  uint32_t m_fileCount = 0;
  uint32_t m_dataSize = 0;
};

}  // namespace KV520
