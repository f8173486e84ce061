// PIN lengths of the device library.
#pragma once

#include <cstdint>

namespace kv::devlib {

inline constexpr uint32_t kUserPinLength = 8;
inline constexpr uint32_t kDevPinLength = 24;

// 8 for KV_USER_PIN, 24 for KV_DEV_PIN, 0 for any other type.
uint32_t PinLength(uint32_t pinType);

}  // namespace kv::devlib
