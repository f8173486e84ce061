// Field parsing of record texts; nothing is read beyond the text.
#include "hexflat/hex_record.h"

#include <cstddef>

#include "platform/hex_digits.h"

namespace kv::hexflat {
namespace {

// The value of `width` hexadecimal digits at `offset`, or 0 when the text is shorter
// or any of them is not a hexadecimal digit.
unsigned ReadHexField(std::string_view text, std::size_t offset, std::size_t width) {
  if (offset > text.size() || text.size() - offset < width) return 0;
  unsigned value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    int digit = platform::HexDigitValue(text[offset + i]);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

HexRecord ParseHexRecord(std::string_view text) {
  HexRecord record;
  record.byteCount = static_cast<uint8_t>(ReadHexField(text, 0, 2));
  record.address = static_cast<uint16_t>(ReadHexField(text, 2, 4));
  for (std::size_t i = 0; i < record.byteCount; ++i) {
    record.data[i] = static_cast<uint8_t>(ReadHexField(text, 8 + 2 * i, 2));
  }
  return record;
}

bool IsEndOfFileRecord(std::string_view text) {
  return text.size() >= 8 && text[6] == '0' && text[7] == '1';
}

}  // namespace kv::hexflat
