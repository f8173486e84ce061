// The process's table of worker-thread handles. Each thread keeps its own record of its
// end alive, so closing the handle of a running thread never waits for or disturbs it (the
// thread is let go). Closing the handle of a thread that has ended joins it, which returns
// at once: afterwards none of its code runs any more, so a library that started it may be
// unloaded.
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

struct ThreadEntry {
  std::shared_ptr<ThreadRecord> record;
  std::thread thread;
};

class ThreadTable {
 public:
  ~ThreadTable() {
    for (auto& [handle, entry] : entries_) {
      if (entry.thread.joinable()) entry.thread.detach();  // handles never closed
    }
  }
  ThreadHandle Add(std::shared_ptr<ThreadRecord> record, std::thread thread) {
    std::lock_guard lock(mutex_);
    const ThreadHandle handle = next_++;
    entries_.emplace(handle, ThreadEntry{std::move(record), std::move(thread)});
    return handle;
  }
  std::shared_ptr<ThreadRecord> Find(ThreadHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : it->second.record;
  }
  bool Remove(ThreadHandle handle) {
    ThreadEntry entry;
    {
      std::lock_guard lock(mutex_);
      const auto it = entries_.find(handle);
      if (it == entries_.end()) return false;
      entry = std::move(it->second);
      entries_.erase(it);
    }
    bool ended = false;
    {
      std::lock_guard lock(entry.record->mutex);
      ended = entry.record->ended;
    }
    if (ended) {
      entry.thread.join();  // only its last steps are left
    } else {
      entry.thread.detach();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ThreadHandle, ThreadEntry> entries_;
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
  std::thread thread;
  try {
    thread = std::thread([record, body = std::move(body)] {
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
    });
  } catch (const std::system_error&) {
    return kInvalidThreadHandle;
  }
  return Threads().Add(std::move(record), std::move(thread));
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
