// 32-bit handles for objects the library owns (open devices, device mutexes): contexts
// and slots carry the handle value, never a pointer. Lookups hand out shared ownership,
// so an object stays alive for a call that uses it while another thread closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace kv::devlib {

template <class T>
class HandleTable {
 public:
  // A new handle for `object`, never 0 and never one in use.
  uint32_t Insert(std::shared_ptr<T> object) {
    std::unique_lock lock(mutex_);
    do {
      ++next_;
    } while (next_ == 0 || objects_.count(next_) != 0);
    objects_.emplace(next_, std::move(object));
    return next_;
  }

  // The object of `handle`, or null for 0 and closed handles.
  std::shared_ptr<T> Get(uint32_t handle) const {
    std::shared_lock lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }

  // Forgets `handle`; false when it was not open.
  bool Close(uint32_t handle) {
    std::unique_lock lock(mutex_);
    return objects_.erase(handle) != 0;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<uint32_t, std::shared_ptr<T>> objects_;
  uint32_t next_ = 0;
};

}  // namespace kv::devlib
