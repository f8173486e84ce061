// Replays the archives found by the load fuzzer (and the worked examples): each one either
// loads into a consistent image that saves back to an archive loading the same way, or is
// refused with the format or I/O detail.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vfs/kv520_vfs.h"

namespace {

using namespace KV520;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(vfs_test::DataPath("corpus/load"))) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ArchiveCorpus, EveryArchiveLoadsConsistentlyOrIsRefused) {
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_GE(files.size(), 10u);
  vfs_test::TempDir dir;
  int loaded = 0, refused = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CKV520Vfs image(0);
    const VfsResult result = image.Load(file.c_str());
    if (result != VFS_OK) {
      ASSERT_EQ(result, VFS_E_UNKNOWN);
      EXPECT_TRUE(image.GetSubError() == VFS_SUB_BAD_FORMAT || image.GetSubError() == VFS_SUB_FILE_IO)
          << image.GetSubError();
      EXPECT_EQ(image.GetRoot(), nullptr);
      ++refused;
      continue;
    }
    ++loaded;
    EXPECT_EQ(image.GetCardType(), 0);
    EXPECT_EQ(vfs_test::RootTotal(image), 61988u);
    const std::string copy = dir.File("copy.kvfs");
    ASSERT_EQ(image.Save(copy.c_str()), VFS_OK);
    CKV520Vfs again;
    ASSERT_EQ(again.Load(copy.c_str()), VFS_OK);
    const std::string second = dir.File("second.kvfs");
    ASSERT_EQ(again.Save(second.c_str()), VFS_OK);
    EXPECT_EQ(vfs_test::ReadBytes(copy), vfs_test::ReadBytes(second));
  }
  // The corpus covers both outcomes.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
