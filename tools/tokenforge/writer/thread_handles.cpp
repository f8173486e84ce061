// The process's table of worker-thread handles. Threads are detached: each keeps its own
// record of its end alive, so closing a handle never waits for or disturbs its thread.
#include "tokenforge/thread_handle.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace kv::tokenforge {
namespace {

struct ThreadRecord {
  std::mutex mutex;
  std::condition_variable endedSignal;
  bool ended = false;
  uint32_t exitCode = 0;
};

class ThreadTable {
 public:
  ThreadHandle Add(std::shared_ptr<ThreadRecord> record) {
    std::lock_guard lock(mutex_);
    const ThreadHandle handle = next_++;
    records_.emplace(handle, std::move(record));
    return handle;
  }
  std::shared_ptr<ThreadRecord> Find(ThreadHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(handle);
    return it == records_.end() ? nullptr : it->second;
  }
  bool Remove(ThreadHandle handle) {
    std::lock_guard lock(mutex_);
    return records_.erase(handle) == 1;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ThreadHandle, std::shared_ptr<ThreadRecord>> records_;
  ThreadHandle next_ = 1;  // counts up; never 0 or -1
};

constexpr std::chrono::milliseconds kNoLimitFrom = std::chrono::hours(24 * 365);

ThreadTable& Threads() {
  static ThreadTable table;
  return table;
}

}  // namespace

ThreadHandle StartThread(std::function<uint32_t()> body) {
  auto record = std::make_shared<ThreadRecord>();
  try {
    std::thread([record, body = std::move(body)] {
      uint32_t code = kThreadBodyThrew;
      try {
        code = body();
      } catch (...) {
      }
      {
        std::lock_guard lock(record->mutex);
        record->exitCode = code;
        record->ended = true;
      }
      record->endedSignal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return kInvalidThreadHandle;
  }
  return Threads().Add(std::move(record));
}

ThreadWait WaitForThread(ThreadHandle handle, std::chrono::milliseconds timeout) {
  const std::shared_ptr<ThreadRecord> record = Threads().Find(handle);
  if (!record) return ThreadWait::InvalidHandle;
  std::unique_lock lock(record->mutex);
  const auto ended = [&] { return record->ended; };
  // Time-outs too long to add to the clock's time mean no limit.
  if (timeout >= kNoLimitFrom) {
    record->endedSignal.wait(lock, ended);
    return ThreadWait::Ended;
  }
  return record->endedSignal.wait_for(lock, timeout, ended) ? ThreadWait::Ended : ThreadWait::TimedOut;
}

std::optional<uint32_t> GetThreadExitCode(ThreadHandle handle) {
  const std::shared_ptr<ThreadRecord> record = Threads().Find(handle);
  if (!record) return std::nullopt;
  std::lock_guard lock(record->mutex);
  return record->ended ? std::optional<uint32_t>(record->exitCode) : std::nullopt;
}

bool CloseThreadHandle(ThreadHandle handle) { return Threads().Remove(handle); }

}  // namespace kv::tokenforge
