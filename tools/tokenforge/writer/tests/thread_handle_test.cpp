// Worker-thread handles: waiting with a time-out, exit codes, closing, and handles that
// name no thread.
#include "tokenforge/thread_handle.h"

#include <future>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using kv::tokenforge::CloseThreadHandle;
using kv::tokenforge::GetThreadExitCode;
using kv::tokenforge::kInvalidThreadHandle;
using kv::tokenforge::StartThread;
using kv::tokenforge::ThreadHandle;
using kv::tokenforge::ThreadWait;
using kv::tokenforge::WaitForThread;

TEST(ThreadHandle, WaitTimesOutWhileTheThreadRunsThenGivesItsExitCode) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const ThreadHandle handle = StartThread([released] {
    released.wait();
    return uint32_t{0xF0000010};
  });
  ASSERT_NE(handle, kInvalidThreadHandle);
  ASSERT_NE(handle, 0);

  EXPECT_EQ(WaitForThread(handle, 0ms), ThreadWait::TimedOut);
  EXPECT_EQ(WaitForThread(handle, 20ms), ThreadWait::TimedOut);
  EXPECT_EQ(GetThreadExitCode(handle), std::nullopt);  // still running

  release.set_value();
  EXPECT_EQ(WaitForThread(handle, kv::tokenforge::kWaitForever), ThreadWait::Ended);
  EXPECT_EQ(WaitForThread(handle, 0ms), ThreadWait::Ended);
  EXPECT_EQ(GetThreadExitCode(handle), 0xF0000010u);
  EXPECT_TRUE(CloseThreadHandle(handle));

  // A closed handle names no thread any more.
  EXPECT_EQ(WaitForThread(handle, 0ms), ThreadWait::InvalidHandle);
  EXPECT_EQ(GetThreadExitCode(handle), std::nullopt);
  EXPECT_FALSE(CloseThreadHandle(handle));
}

TEST(ThreadHandle, HandlesThatNameNoThread) {
  for (ThreadHandle bogus : {kInvalidThreadHandle, ThreadHandle{0}, ThreadHandle{1} << 40}) {
    EXPECT_EQ(WaitForThread(bogus, 10ms), ThreadWait::InvalidHandle);
    EXPECT_EQ(GetThreadExitCode(bogus), std::nullopt);
    EXPECT_FALSE(CloseThreadHandle(bogus));
  }
}

TEST(ThreadHandle, AClosedHandleLeavesItsThreadRunningToItsEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  const ThreadHandle handle = StartThread([released, &finished] {
    released.wait();
    finished.set_value();
    return uint32_t{0};
  });
  ASSERT_TRUE(CloseThreadHandle(handle));
  release.set_value();
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

// Once the handle of an ended thread is closed, nothing of the thread is left: not even
// its last steps (which free its body) run afterwards, so the library that started it
// may be unloaded.
TEST(ThreadHandle, ClosingTheHandleOfAnEndedThreadWaitsForItsLastSteps) {
  const auto held = std::make_shared<int>(0);
  const ThreadHandle handle = StartThread([held] { return uint32_t{7}; });
  ASSERT_EQ(WaitForThread(handle, 10s), ThreadWait::Ended);
  ASSERT_TRUE(CloseThreadHandle(handle));
  EXPECT_EQ(held.use_count(), 1);
}

TEST(ThreadHandle, EachThreadHasItsOwnHandleAndABodyThatThrowsEndsWithAFailureCode) {
  const ThreadHandle a = StartThread([] { return uint32_t{7}; });
  const ThreadHandle b = StartThread([]() -> uint32_t { throw std::runtime_error("no"); });
  ASSERT_NE(a, b);
  ASSERT_EQ(WaitForThread(a, kv::tokenforge::kWaitForever), ThreadWait::Ended);
  ASSERT_EQ(WaitForThread(b, std::chrono::hours(24 * 400)), ThreadWait::Ended);  // a long time-out is no limit
  EXPECT_EQ(GetThreadExitCode(a), 7u);
  EXPECT_EQ(GetThreadExitCode(b), kv::tokenforge::kThreadBodyThrew);
  CloseThreadHandle(a);
  CloseThreadHandle(b);
}

}  // namespace
