// The token's named mutex: its name is the kernel-object namespace prefix followed by
// the first 256 characters of the device path, every backslash replaced by 'R'; and the
// slot's mutex over it, which locks the slot's open device and tells why it cannot.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kv520_32.h"
#include "platform/hid.h"
#include "platform/named_mutex.h"

namespace kv::devlib {

// The namespace prefix for an operating-system version: 4.10 and 4.90: ""; other 4.x and
// 5.x: "Global\"; later: "Local\".
const char* GetMutexNamespace(uint32_t majorVersion, uint32_t minorVersion);
// The prefix for this system, which keeps named objects per user session (version 6).
const char* GetMutexNamespace();

// "%s%s" of the prefix and the converted path.
std::string DeviceMutexName(const char* prefix, const char* path);

// A slot's mutex: the token's named mutex, taken on the slot's open device (its lock
// descriptor, see platform::NamedMutex), and whether the reason it cannot be taken has
// been told. The library's C functions return only codes; the reason goes to standard
// error as "kv520_32: <reason>", once per open.
class DeviceMutex {
 public:
  explicit DeviceMutex(std::string name) : mutex_(std::move(name)) {}

  const platform::NamedMutex& Named() const { return mutex_; }
  // Locks `device`, the slot's open device, waiting without a limit; nothing when it
  // cannot be locked.
  std::optional<platform::NamedMutex::Guard> Acquire(const platform::HidDevice& device);

 private:
  platform::NamedMutex mutex_;
  std::atomic<bool> told_{false};
};

// Creates the mutex of the device at `path` with this system's prefix, not owned; returns
// its handle.
KVHANDLE CreateDeviceMutex(const char* path);

}  // namespace kv::devlib
