// Reading a file ID out of the first four characters of a text.
#include "internal/file_id.h"

#include <cstdio>
#include <cstring>

namespace kv::devlib {

uint16_t FileIdFromBytes(const uint8_t* bytes, uint32_t length) {
  char buffer[5] = {};
  std::memcpy(buffer, bytes, length < 4 ? length : 4);
  unsigned int value = 0;
  if (std::sscanf(buffer, "%4X", &value) != 1) value = 0;
  return static_cast<uint16_t>(value);
}

uint16_t FileIdFromText(const char* text) {
  return FileIdFromBytes(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(strnlen(text, 4)));
}

}  // namespace kv::devlib
