// Files read whole: only a regular file is opened, and a folder, FIFO or device, also at
// the end of a link, is refused by its type before anything opens it.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "platform/testing/temp_dir.h"

namespace kv::platform {
namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Path("data"), std::ios::binary) << "0123456789";
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_symlink("/dev/null", Path("to-null"));
    std::filesystem::create_symlink(Path("fifo"), Path("to-fifo"));
    std::filesystem::create_symlink(Path("data"), Path("to-data"));
    std::filesystem::create_symlink(Path("gone"), Path("dangling"));
  }
  std::filesystem::path Path(const std::string& name) const { return temp.Path() / name; }

  testing::TempDir temp;
};

TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndEveryRefusalSaysWhy) {
  struct Case {
    const char* name;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"data", 0, ""},
      {"to-data", 0, ""},
      {"missing", ENOENT, "No such file or directory"},
      {"dangling", ENOENT, "No such file or directory"},
      {"folder", EISDIR, "Is a directory"},
      {"fifo", EINVAL, "not a regular file"},
      {"to-fifo", EINVAL, "not a regular file"},
      {"to-null", EINVAL, "not a regular file"},
  };
  const UniqueFd folder(::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // By path, and relative to an open folder.
    for (const bool relative : {false, true}) {
      const RegularFile file = relative ? OpenRegularFile(folder.Get(), c.name) : OpenRegularFile(Path(c.name));
      EXPECT_EQ(file.error, c.error);
      EXPECT_EQ(file.reason, c.reason);
      EXPECT_EQ(static_cast<bool>(file), c.error == 0);
      if (c.error != 0) continue;
      EXPECT_EQ(file.info.st_size, 10);
      std::string content;
      EXPECT_EQ(ReadToEnd(file.fd.Get(), SIZE_MAX, content), 0);
      EXPECT_EQ(content, "0123456789");
    }
  }
}

// The system tells every open of the FIFO (inotify): refusing it by what an open found
// would already have opened it.
TEST_F(RegularFileTest, AFifoIsNeverOpenedWhetherNamedOrReachedByALink) {
  const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch);
  ASSERT_GE(::inotify_add_watch(watch.Get(), Path("fifo").c_str(), IN_OPEN), 0);
  EXPECT_FALSE(OpenRegularFile(Path("fifo")));
  EXPECT_FALSE(OpenRegularFile(Path("to-fifo")));
  EXPECT_FALSE(ReadIniText(Path("to-fifo")));
  char events[4096];
  EXPECT_EQ(::read(watch.Get(), events, sizeof events), -1) << "the FIFO was opened";
  EXPECT_EQ(errno, EAGAIN);
  // The watch does see an open.
  const UniqueFd opened(::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  EXPECT_GT(::read(watch.Get(), events, sizeof events), 0);
}

TEST_F(RegularFileTest, ReadToEndStopsJustPastTheLimit) {
  const struct {
    size_t limit;
    std::string content;
  } cases[] = {{0, "0"}, {4, "01234"}, {9, "0123456789"}, {10, "0123456789"}, {SIZE_MAX, "0123456789"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const RegularFile file = OpenRegularFile(Path("data"));
    ASSERT_TRUE(file);
    std::string content = "earlier";
    EXPECT_EQ(ReadToEnd(file.fd.Get(), c.limit, content), 0);
    EXPECT_EQ(content, c.content);
  }
}

// The settings reader says what the file is: a FIFO or a device is not a regular file (not
// "Invalid argument"), a missing file is an empty one.
TEST_F(RegularFileTest, TheSettingsReaderNamesAFileThatIsNotRegular) {
  for (const char* name : {"fifo", "to-fifo", "to-null"}) {
    std::string error;
    EXPECT_FALSE(LoadIniFile(Path(name), &error));
    EXPECT_EQ(error, "cannot read " + Path(name).string() + ": not a regular file");
  }
  std::string error;
  EXPECT_TRUE(LoadIniFile(Path("dangling"), &error)) << error;
}

}  // namespace
}  // namespace kv::platform
