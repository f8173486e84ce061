// The named mutex: exclusion between threads that share a device handle, between handles
// that opened one device however its path was spelt, and between processes; and the
// reason when a descriptor cannot be locked.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "platform/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using kv::platform::NamedMutex;
using kv::platform::UniqueFd;
using kv::platform::testing::TempDir;
namespace fs = std::filesystem;

// Four threads take the lock 200 times each, thread t through `take(t)`; true when two of
// them held it at once.
bool HoldersOverlap(const std::function<std::optional<NamedMutex::Guard>(int)>& take) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        auto guard = take(t);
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

// A device's object: a file of the test's, with a second spelling of its path through a
// symbolic link to its folder.
struct Device {
  TempDir temp;
  fs::path path = temp.Path() / "device";
  fs::path alias = temp.Path() / "alias" / "." / "device";
  Device() {
    UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    fs::create_directory_symlink(temp.Path(), temp.Path() / "alias");
  }
  UniqueFd Open(bool throughAlias) const {
    return UniqueFd(::open((throughAlias ? alias : path).c_str(), O_RDONLY | O_CLOEXEC));
  }
};

// The threads of a process that share a device slot share its mutex and its descriptor:
// they exclude each other, though a file lock does not tell them apart. So do the threads
// of a device that has no descriptor to lock (a test transport).
TEST(NamedMutexLocking, ExcludesTheThreadsThatShareOneHandle) {
  Device device;
  const UniqueFd handle = device.Open(false);
  for (const int descriptor : {handle.Get(), -1}) {
    NamedMutex mutex("token");
    EXPECT_FALSE(HoldersOverlap([&](int) { return mutex.Acquire(descriptor); })) << descriptor;
  }
}

// Handles of their own (a mutex and an open of the device each), half of them reaching the
// device through another spelling of its path: one lock.
TEST(NamedMutexLocking, EveryHandleOfOneDeviceMeetsOneLock) {
  Device device;
  std::vector<std::unique_ptr<NamedMutex>> mutexes;
  std::vector<UniqueFd> handles;
  for (int t = 0; t < 4; ++t) {
    mutexes.push_back(std::make_unique<NamedMutex>("token"));
    handles.push_back(device.Open(t % 2 == 1));
    ASSERT_TRUE(handles.back());
  }
  EXPECT_FALSE(HoldersOverlap([&](int t) { return mutexes[t]->Acquire(handles[t].Get()); }));
}

// A handle of another process holds the lock: an acquisition waits until that process
// dies, and the kernel releases its lock.
TEST(NamedMutexLocking, WaitsForAnotherProcessUntilItDies) {
  Device device;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const UniqueFd handle = device.Open(true);
    if (::flock(handle.Get(), LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  NamedMutex mutex("token");
  const UniqueFd handle = device.Open(false);
  auto taken = std::async(std::launch::async, [&] { return mutex.Acquire(handle.Get()).has_value(); });
  EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout) << "taken while another process held it";
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(taken.get());
}

TEST(NamedMutexLocking, ADescriptorThatCannotBeLockedSaysWhy) {
  NamedMutex mutex("Local\\/dev/hidraw3");
  std::string error;
  EXPECT_FALSE(mutex.Acquire(1 << 20, &error));
  EXPECT_EQ(error, "cannot lock Local\\/dev/hidraw3: Bad file descriptor");
  // The threads mutex was let go with the failure.
  EXPECT_TRUE(mutex.Acquire(-1));
}

}  // namespace
