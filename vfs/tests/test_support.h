// Helpers shared by the image library's tests: temporary folders, file bytes, fixtures,
// GBK texts and the space invariant of a tree.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "vfs/card_type.h"
#include "vfs/virtual_file_system.h"

namespace vfs_test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kv_vfs_test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Path() const { return m_path; }
  // Names of everything in the folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path m_path;
};

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string DataPath(const std::string& relative) { return std::string(KV_VFS_TEST_DATA) + "/" + relative; }

inline Bytes Fixture(const std::string& name) { return ReadBytes(DataPath("fixtures/" + name)); }

inline std::string Gbk(const char* utf8) { return *kv::platform::Utf8ToGbk(utf8); }

// The IDs of a folder's children in list order.
inline std::vector<uint16_t> ChildIds(const KV520::CFolderHeader& folder) {
  std::vector<uint16_t> ids;
  for (const KV520::CUnknownHeader* e = folder.GetFirstChild(); e != nullptr; e = e->GetNext()) ids.push_back(e->GetId());
  return ids;
}

// The space of a consistent image adds up to the card's capacity.
inline uint32_t RootTotal(const KV520::CVirtualFileSystem& image) {
  return image.GetFolderStatistics(*image.GetRoot()).GetTotalSize();
}

inline void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutLe16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace vfs_test
