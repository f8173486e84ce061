// Atomic file replacement: new content lands whole, a failure keeps the old file.
#include "platform/atomic_file.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFiles) {
  kv::platform::testing::TempDir temp;
  const auto file = temp.Path() / "state.conf";
  ASSERT_TRUE(kv::platform::WriteFileAtomically(file, "old"));
  ASSERT_TRUE(kv::platform::WriteFileAtomically(file, std::string("new\0content", 11)));
  EXPECT_EQ(Read(file), std::string("new\0content", 11));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
  kv::platform::testing::TempDir temp;
  const auto dir = temp.Path() / "target";
  std::filesystem::create_directory(dir);  // a folder cannot be replaced by a file
  std::ofstream(dir / "inside") << "kept";
  EXPECT_FALSE(kv::platform::WriteFileAtomically(dir, "x"));
  EXPECT_EQ(Read(dir / "inside"), "kept");
  EXPECT_FALSE(kv::platform::WriteFileAtomically(temp.Path() / "missing/file", "x"));
}

}  // namespace
