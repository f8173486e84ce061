// The throwing stdio owner: what it opens by name, and the exceptions of its operations.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "vfs/file_ptr.h"

namespace {

using KV520::File_Ptr;
namespace fs = std::filesystem;

// The exception `run` throws, or -1 when it throws none.
int Thrown(const std::function<void()>& run) {
  try {
    run();
    return -1;
  } catch (File_Ptr::FILE_EXCEPTION e) {
    return e;
  }
}

// The exception a construction throws, or -1 when it opens.
int OpenFailure(const fs::path& file, const char* mode, std::string* failure = nullptr) {
  return Thrown([&] { File_Ptr opened(file.c_str(), mode, failure); });
}

TEST(FilePtr, OpensOnlyARegularFileForReading) {
  kv::platform::testing::TempDir temp;
  const fs::path plain = temp.Path() / "plain.kvfs", fifo = temp.Path() / "fifo.kvfs";
  std::ofstream(plain) << "KV";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path file;
    const char* mode;
    int thrown;
    std::string failure;
  } cases[] = {
      {plain, "rb", -1, ""},
      {plain, "r", -1, ""},
      {temp.Path() / "missing.kvfs", "rb", File_Ptr::FILE_OPEN_ERROR, ""},
      {temp.Path(), "rb", File_Ptr::FILE_OPEN_ERROR, ""},
      // A FIFO is never opened, so nothing waits for a writer.
      {fifo, "rb", File_Ptr::FILE_OPEN_ERROR, "cannot read " + fifo.string() + ": not a regular file"},
      // Archives are written through the saver, never through a stream.
      {temp.Path() / "new.kvfs", "wb", File_Ptr::FILE_OPEN_ERROR, ""},
      {plain, "r+b", File_Ptr::FILE_OPEN_ERROR, ""},
  };
  for (const Case& c : cases) {
    std::string failure;
    EXPECT_EQ(OpenFailure(c.file, c.mode, &failure), c.thrown) << c.file << " " << c.mode;
    EXPECT_EQ(failure, c.failure) << c.file << " " << c.mode;
  }
  EXPECT_FALSE(fs::exists(temp.Path() / "new.kvfs"));
  EXPECT_EQ(OpenFailure(temp.Path() / "missing.kvfs", "rb"), File_Ptr::FILE_OPEN_ERROR);
}

TEST(FilePtr, ShortTransfersAndBadSeeksThrow) {
  kv::platform::testing::TempDir temp;
  const fs::path plain = temp.Path() / "plain.kvfs";
  std::ofstream(plain) << "KV520";
  File_Ptr file(plain.c_str(), "rb");
  char bytes[4] = {};
  file.read(bytes, 2, 2);
  EXPECT_EQ(std::string(bytes, 4), "KV52");
  EXPECT_EQ(file.tell(), 4);
  EXPECT_EQ(Thrown([&] { file.read(bytes, 2, 1); }), File_Ptr::FILE_READ_ERROR);  // one byte left
  EXPECT_EQ(Thrown([&] { file.write("x", 1, 1); }), File_Ptr::FILE_WRITE_ERROR);  // a reading stream
  EXPECT_EQ(Thrown([&] { file.seek(-10, SEEK_SET); }), File_Ptr::FILE_SEEK_ERROR);
  file.seek(0, SEEK_SET);
  EXPECT_EQ(file.tell(), 0);
}

}  // namespace
