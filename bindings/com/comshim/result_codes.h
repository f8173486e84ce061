// The device library's result codes as HRESULTs. Named codes keep their values; a raw
// status word (a small positive number that a client would read as success) becomes the
// failure 0x8004xxxx with the status word in its low 16 bits.
#pragma once

#include <cstdint>

#include "automation/hresult.h"

namespace kv::com {

constexpr HRESULT ResultFromLibraryCode(std::uint32_t code) {
  if (code == 0 || (code & 0x80000000u) != 0) return static_cast<HRESULT>(code);
  return static_cast<HRESULT>(0x80040000u | (code & 0xFFFFu));
}

}  // namespace kv::com
