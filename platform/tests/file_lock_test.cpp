// The lock helper: another process holds the lock until it dies, and is seen to hold it;
// a lock that cannot be made says why.
#include "platform/file_lock.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::FileLock;

TEST(FileLock, AnotherProcessHoldsItUntilItDies) {
  kv::platform::testing::TempDir temp;
  const auto file = temp.Path() / "device.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = FileLock::Acquire(file, FileLock::Wait::UntilFree);
    const char byte = lock ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    for (;;) ::pause();  // dies holding the lock
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  int error = 0;
  EXPECT_FALSE(FileLock::Acquire(file, FileLock::Wait::No, &error));
  EXPECT_EQ(error, EWOULDBLOCK);
  EXPECT_TRUE(FileLock::Acquire(temp.Path() / "other.lock", FileLock::Wait::No));  // other files are free

  // Looked at without being taken or made.
  EXPECT_TRUE(FileLock::IsHeld(file));
  EXPECT_FALSE(FileLock::IsHeld(temp.Path() / "missing.lock"));
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing.lock"));

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(FileLock::IsHeld(file));
  EXPECT_TRUE(FileLock::Acquire(file, FileLock::Wait::No));  // taken over from the dead holder
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FileLock, HeldUntilDestroyedEvenWithinTheProcess) {
  kv::platform::testing::TempDir temp;
  const auto file = temp.Path() / "device.lock";
  {
    const auto held = FileLock::Acquire(file, FileLock::Wait::No);
    ASSERT_TRUE(held);
    EXPECT_FALSE(FileLock::Acquire(file, FileLock::Wait::No));
    EXPECT_EQ(::pwrite(held->Descriptor(), "note", 4, 0), 4);  // left for the next holder
  }
  const auto next = FileLock::Acquire(file, FileLock::Wait::No);
  ASSERT_TRUE(next);
  char note[8] = {};
  EXPECT_EQ(::pread(next->Descriptor(), note, sizeof note, 0), 4);
  EXPECT_STREQ(note, "note");

  int error = 0;
  EXPECT_FALSE(FileLock::Acquire(temp.Path() / "missing" / "x.lock", FileLock::Wait::UntilFree, &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
