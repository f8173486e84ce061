// Device mutex names, creation over the named-mutex stand-in, and the telling of why one
// cannot be taken.
#include "internal/device_mutex.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "internal/device_slots.h"

namespace kv::devlib {

namespace {
// Named objects on this system live in a per-user folder: the session-local namespace
// of version 6 and later.
constexpr uint32_t kHostMajorVersion = 6;
constexpr uint32_t kHostMinorVersion = 0;
constexpr size_t kNamedPathLength = 256;
}  // namespace

const char* GetMutexNamespace(uint32_t majorVersion, uint32_t minorVersion) {
  if (majorVersion == 4 && (minorVersion == 10 || minorVersion == 90)) return "";
  if (majorVersion == 4 || majorVersion == 5) return "Global\\";
  return "Local\\";
}

const char* GetMutexNamespace() { return GetMutexNamespace(kHostMajorVersion, kHostMinorVersion); }

std::string DeviceMutexName(const char* prefix, const char* path) {
  std::string converted(path, strnlen(path, kNamedPathLength));
  for (char& c : converted)
    if (c == '\\') c = 'R';
  return std::string(prefix) + converted;
}

std::optional<platform::NamedMutex::Guard> DeviceMutex::Acquire(const platform::HidDevice& device) {
  std::string problem;
  auto guard = mutex_.Acquire(device.LockDescriptor(), &problem);
  if (!guard && !told_.exchange(true)) std::fprintf(stderr, "kv520_32: %s\n", problem.c_str());
  return guard;
}

KVHANDLE CreateDeviceMutex(const char* path) {
  return MutexHandles().Insert(std::make_shared<DeviceMutex>(DeviceMutexName(GetMutexNamespace(), path)));
}

}  // namespace kv::devlib
