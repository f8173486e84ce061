// Named mutexes as file locks on the device's own descriptor.
#include "platform/named_mutex.h"

#include <cstring>
#include <utility>

#include "platform/file_lock.h"

namespace kv::platform {

std::optional<NamedMutex::Guard> NamedMutex::Acquire(int descriptor, std::string* error) const {
  std::unique_lock threads(threads_);
  int failure = 0;
  if (descriptor >= 0 && !FileLock::LockOpenFile(descriptor, FileLock::Wait::UntilFree, &failure)) {
    if (error != nullptr) *error = "cannot lock " + name_ + ": " + std::strerror(failure);
    return std::nullopt;
  }
  return Guard(std::move(threads), descriptor);
}

NamedMutex::Guard::Guard(std::unique_lock<std::mutex> threads, int descriptor)
    : threads_(std::move(threads)), descriptor_(descriptor) {}

NamedMutex::Guard::Guard(Guard&& other) noexcept
    : threads_(std::move(other.threads_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

// The file lock goes first, then the threads mutex (with the members).
NamedMutex::Guard::~Guard() {
  if (descriptor_ >= 0) FileLock::UnlockOpenFile(descriptor_);
}

}  // namespace kv::platform
