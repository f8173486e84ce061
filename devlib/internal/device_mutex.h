// The token's named mutex: its name is the kernel-object namespace prefix followed by
// the first 256 characters of the device path, every backslash replaced by 'R'.
#pragma once

#include <cstdint>
#include <string>

#include "kv520_32.h"

namespace kv::devlib {

// The namespace prefix for an operating-system version: 4.10 and 4.90: ""; other 4.x and
// 5.x: "Global\"; later: "Local\".
const char* GetMutexNamespace(uint32_t majorVersion, uint32_t minorVersion);
// The prefix for this system, which keeps named objects per user session (version 6).
const char* GetMutexNamespace();

// "%s%s" of the prefix and the converted path.
std::string DeviceMutexName(const char* prefix, const char* path);

// Creates (or opens) the mutex of the device at `path` with this system's prefix, not
// owned; returns its handle.
KVHANDLE CreateDeviceMutex(const char* path);

}  // namespace kv::devlib
