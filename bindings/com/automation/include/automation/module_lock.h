// The count of live objects and locks that keeps an in-process server loaded: objects,
// class objects and type descriptions hold it while a client holds them.
#pragma once

#include <atomic>

#include "automation/types.h"

namespace kv::com {

class ModuleLockCount {
 public:
  ULONG Lock() { return static_cast<ULONG>(++count_); }
  ULONG Unlock() { return static_cast<ULONG>(--count_); }
  // True while nothing holds the module.
  bool Idle() const { return count_.load() == 0; }

 private:
  std::atomic<long> count_{0};
};

// Holds one lock for its lifetime.
class ModuleLockGuard {
 public:
  explicit ModuleLockGuard(ModuleLockCount& count) : count_(count) { count_.Lock(); }
  ModuleLockGuard(const ModuleLockGuard&) = delete;
  ModuleLockGuard& operator=(const ModuleLockGuard&) = delete;
  ~ModuleLockGuard() { count_.Unlock(); }

 private:
  ModuleLockCount& count_;
};

}  // namespace kv::com
