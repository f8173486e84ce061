// The named mutex: file naming and exclusion between handles and threads (the takeover
// from a holder that dies is the lock helper's, file_lock_test.cpp).
#include "platform/named_mutex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::LockFileName;
using kv::platform::NamedMutex;
using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;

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

// Four threads take the lock 200 times each, thread t through `mutexOf(t)`; true when two
// of them held it at once.
bool HoldersOverlap(const std::function<const NamedMutex&(int)>& mutexOf) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        auto guard = mutexOf(t).Acquire();
        ASSERT_TRUE(guard);
        if (inside.fetch_add(1) != 0) overlap = true;
        std::this_thread::yield();
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  return overlap;
}

TEST(NamedMutexLocking, ExcludesOtherThreadsOfTheProcess) {
  TempDir temp;
  std::vector<NamedMutex> handles;  // a handle of its own on the same name for each thread
  for (int t = 0; t < 4; ++t) handles.emplace_back("token", temp.Path() / "locks");
  EXPECT_FALSE(HoldersOverlap([&](int t) -> const NamedMutex& { return handles[t]; }));
  EXPECT_TRUE(std::filesystem::exists(handles[0].LockFile()));
}

// The threads of a process share one mutex object (a device slot's): they exclude each
// other too, though they share its lock file's descriptor.
TEST(NamedMutexLocking, ExcludesTheThreadsThatShareOneObject) {
  TempDir temp;
  NamedMutex mutex("token", temp.Path() / "locks");
  EXPECT_FALSE(HoldersOverlap([&](int) -> const NamedMutex& { return mutex; }));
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

// A lock folder that cannot be used fails the acquisition with the reason the folder check
// gives, not with whatever the last system call left behind.
TEST(NamedMutexLocking, AnUnusableLockFolderSaysWhy) {
  TempDir temp;
  { FILE* f = std::fopen((temp.Path() / "file").c_str(), "w"); std::fclose(f); }
  const fs::path open = temp.Path() / "open", foreign = temp.Path() / "foreign", wide = temp.Path() / "wide";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(wide.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(wide.c_str(), 0755), 0);
  struct Case {
    const char* name;
    fs::path lockDir;      // empty: LockDir() with the runtime folder `runtime`
    fs::path runtime;
    std::string reason;
  };
  std::vector<Case> cases{
      {"a file in the way", temp.Path() / "file", {}, (temp.Path() / "file").string() + " is not a folder"},
      {"below a folder others may write in", open / "locks", {},
       open.string() + " can be changed by other users (its group and others may write in it and it has no sticky bit)"},
      {"readable by others", wide, {}, wide.string() + " is open to other users (mode must be 0700)"},
  };
  if (::geteuid() == 0) {  // only root can give a folder away
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    cases.push_back({"another user's runtime folder", {}, foreign, foreign.string() + " belongs to another user"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv runtime("KV520_RUNTIME_DIR", c.runtime.string()), locks("KV520_LOCK_DIR", "");
    const NamedMutex mutex = c.lockDir.empty() ? NamedMutex("token") : NamedMutex("token", c.lockDir);
    const std::string expected = "cannot lock token: the lock folder cannot be used: " + c.reason;
    std::string error;
    errno = ENOENT;
    EXPECT_FALSE(mutex.Acquire(&error));
    EXPECT_EQ(error, expected);
    error.clear();
    EXPECT_FALSE(mutex.TryAcquire(&error));
    EXPECT_EQ(error, expected);
  }
  EXPECT_FALSE(fs::exists(foreign / "locks")) << "nothing is made in another user's folder";
}

// A lock file removed or replaced between acquisitions: the next acquisition locks the
// file the name has now, so it still excludes every handle that opens the name afresh.
TEST(NamedMutexLocking, ARemovedLockFileIsOpenedAgain) {
  TempDir temp;
  NamedMutex mutex("token", temp.Path());
  ASSERT_TRUE(mutex.Acquire());
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "removed");
    fs::remove(mutex.LockFile());
    if (replace) std::fclose(std::fopen(mutex.LockFile().c_str(), "w"));
    auto other = NamedMutex("token", temp.Path()).Acquire();  // a new handle: the file there now
    ASSERT_TRUE(other);
    std::string error;
    EXPECT_FALSE(mutex.TryAcquire(&error));
    EXPECT_NE(error.find("it is held"), std::string::npos) << error;
    other.reset();
    auto guard = mutex.Acquire();
    ASSERT_TRUE(guard);
    EXPECT_FALSE(NamedMutex("token", temp.Path()).TryAcquire()) << "the file there now is the one locked";
  }
}

// A lock file that cannot be one: the acquisition fails and says why; nothing is written
// through a link or into another file.
TEST(NamedMutexLocking, AnUnusableLockFileSaysWhy) {
  TempDir temp;
  const fs::path dir = temp.Path() / "locks";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const fs::path file = dir / LockFileName("token"), target = temp.Path() / "target";
  std::fclose(std::fopen(target.c_str(), "w"));
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: cannot be made here
    const char* reason;
  } cases[] = {
      {"a folder", [&] { return ::mkdir(file.c_str(), 0700) == 0; }, "it is a folder, not a lock file"},
      {"a symbolic link", [&] { return ::symlink(target.c_str(), file.c_str()) == 0; },
       "it is a symbolic link, not a lock file"},
      {"a second name of another file", [&] { return ::link(target.c_str(), file.c_str()) == 0; },
       "it has other names (hard links)"},
      {"a named pipe", [&] { return ::mkfifo(file.c_str(), 0600) == 0; }, "it is not a regular file"},
      {"another user's file",
       [&] {
         if (::geteuid() != 0) return false;
         std::fclose(std::fopen(file.c_str(), "w"));
         return ::chown(file.c_str(), 65534, 65534) == 0;
       },
       "it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    if (!c.make()) continue;
    const NamedMutex mutex("token", dir);
    std::string error;
    EXPECT_FALSE(mutex.Acquire(&error));
    EXPECT_EQ(error, "cannot lock token (lock file " + file.string() + "): " + c.reason);
  }
  EXPECT_EQ(fs::file_size(target), 0u) << "nothing is written into the other file";
}

}  // namespace
