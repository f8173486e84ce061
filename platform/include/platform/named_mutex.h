// The named-mutex stand-in: the lock that serialises the exchanges with one device between
// all threads and all processes, released by the kernel when its holder dies.
//
// It is taken on the device's own object, never on a file found by a name. An acquisition
// takes this object's threads mutex (the threads that share it share one open of the
// device, and a file lock does not keep them apart), then the file lock (flock) of the
// descriptor that the device handle holds (HidDevice::LockDescriptor). Every other handle
// of the device, in this process or another, holds an open of its own of the same object,
// however its path was spelt, so their file locks exclude each other; and no folder or
// file name plays a part that anyone could remove, replace or spell anew. The name is what
// the kit shows of the mutex (in its messages); nothing is looked up by it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace kv::platform {

class NamedMutex {
 public:
  // Holds the lock until destroyed.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    friend class NamedMutex;
    Guard(std::unique_lock<std::mutex> threads, int descriptor);

    std::unique_lock<std::mutex> threads_;
    int descriptor_;  // file-locked; -1 when none
  };

  explicit NamedMutex(std::string name) : name_(std::move(name)) {}
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  const std::string& Name() const { return name_; }

  // Takes the lock of the device whose handle holds `descriptor` (-1: a device of this
  // process alone, which the threads mutex serialises), waiting without a limit. Nothing
  // when the file lock cannot be taken, with the reason in `error`: "cannot lock <name>:
  // <system's text>". The descriptor must stay open while the guard lives.
  std::optional<Guard> Acquire(int descriptor, std::string* error = nullptr) const;

 private:
  std::string name_;
  mutable std::mutex threads_;
};

}  // namespace kv::platform
