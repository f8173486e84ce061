// The named mutex: file naming and exclusion between handles and threads (the takeover
// from a holder that dies is the lock helper's, file_lock_test.cpp).
#include "platform/named_mutex.h"

#include <atomic>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::LockFileName;
using kv::platform::NamedMutex;
using kv::platform::testing::TempDir;

TEST(NamedMutexNames, FileNamesAreSafeAndDistinct) {
  const std::string a = LockFileName("Local\\/tmp/run/kvtoken-0.sock");
  EXPECT_EQ(a.rfind("Local__tmp_run_kvtoken-0.sock-", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("Local__tmp_run_kvtoken-0.sock-").size() + 16 + 5);
  EXPECT_NE(a, LockFileName("Local\\/tmp/run/kvtoken-1.sock"));
  EXPECT_NE(LockFileName("a/b"), LockFileName("a_b"));  // same readable part, other hash

  const std::string longName(400, 'x');
  EXPECT_LE(LockFileName(longName).size(), 100u + 22u);
  EXPECT_EQ(LockFileName("../..").find('/'), std::string::npos);
}

TEST(NamedMutexLocking, ExcludesOtherThreadsOfTheProcess) {
  TempDir temp;
  NamedMutex mutex("token", temp.Path() / "locks");
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      NamedMutex own("token", temp.Path() / "locks");  // a second handle on the same name
      for (int i = 0; i < 200; ++i) {
        auto guard = own.Acquire();
        ASSERT_TRUE(guard);
        if (inside.fetch_add(1) != 0) overlap = true;
        std::this_thread::yield();
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
  EXPECT_TRUE(std::filesystem::exists(mutex.LockFile()));
}

TEST(NamedMutexLocking, ANameIsOneLockForEveryHandle) {
  TempDir temp;
  NamedMutex mutex("token", temp.Path());
  auto held = NamedMutex("token", temp.Path()).Acquire();
  ASSERT_TRUE(held);
  EXPECT_FALSE(mutex.TryAcquire());
  EXPECT_TRUE(NamedMutex("other", temp.Path()).TryAcquire());  // other names are free
  held.reset();
  EXPECT_TRUE(mutex.TryAcquire());
}

TEST(NamedMutexLocking, UnusableLockFolderFailsTheAcquisition) {
  TempDir temp;
  { FILE* f = std::fopen((temp.Path() / "file").c_str(), "w"); std::fclose(f); }
  NamedMutex mutex("token", temp.Path() / "file");
  EXPECT_FALSE(mutex.Acquire());
}

}  // namespace
