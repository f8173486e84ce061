// BSTR allocation on the C heap: a 32-bit byte length, the characters, a zero character.
#include "automation/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kv::com {
namespace {

// The byte length is stored in 4 bytes regardless of the platform's size_t.
constexpr size_t kPrefix = sizeof(std::uint32_t);

// The length prefix sits directly before the first character.
std::uint32_t* Header(BSTR s) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(s) - kPrefix); }

}  // namespace

// With 2-byte characters the limit is (4294967295 - 4 - 2) / 2 = 2147483644 characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The byte length must fit its 32-bit prefix.
  if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
    return nullptr;
  }
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  // One block holds the prefix, the characters and a terminator.
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto byteLength = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  // The terminator is written but not counted in the stored byte length.
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != u'\0') ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  // Frees the start of the block, four bytes before the pointer the caller holds.
  if (text != nullptr) std::free(Header(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, Header(text), kPrefix);
  return bytes;
}

// Characters are the byte length divided by the character size, e.g. 10 bytes give 5.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

}  // namespace kv::com
