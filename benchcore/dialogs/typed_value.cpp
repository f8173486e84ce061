// Typed value entry: the keystroke filter and the conversion into bytes.
#include "dialogs/typed_value.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "platform/text_codec.h"

namespace benchcore::dialogs {
namespace {

// ASCII decimal digits only.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number modulo 2^32: a value too large for its size keeps its low bits.
uint32_t DecimalModulo32(const std::string& text) {
  // Unsigned arithmetic wraps at each step and non-digits are skipped: "4294967297" gives 1.
  uint32_t value = 0;
  for (char c : text) {
    if (IsDigit(c)) value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  return value;
}

template <typename T>
T ParseReal(const std::string& text) {
  // A text that fails to parse, including an empty one, gives 0.
  T value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // "1." and ".5" are numbers as the run-time's conversion reads them; from_chars wants a
  // digit before the point, so a leading point gets one.
  std::string padded;
  // padded lives to the end of the function, so begin and end stay valid for from_chars.
  if (!text.empty() && text.front() == '.') {
    padded = "0" + text;
    begin = padded.data();
    end = begin + padded.size();
  }
  if (std::from_chars(begin, end, value).ec != std::errc()) value = 0;
  return value;
}

template <typename T>
std::vector<uint8_t> LittleEndianBytes(T value) {
  // The build fails on big-endian hosts, so copying the native representation always yields
  // little-endian bytes.
  static_assert(std::endian::native == std::endian::little);
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

}  // namespace

// Any kind without a title of its own gets kEditDialogCaption.
std::string TypedValueTitle(int kind) {
  switch (kind) {
    case kTypedByte: return "Insert BYTE   (Decimal)";
    case kTypedWord: return "Insert WORD   (Decimal)";
    case kTypedDword: return "Insert DWORD (Decimal)";
    case kTypedFloat: return "Insert Float";
    case kTypedDouble: return "Insert Double";
    case kTypedString: return "Insert String";
    default: return kEditDialogCaption;
  }
}

// Strings are never filtered. Real kinds keep digits and the first point and stop at a second
// point. Every other kind, unknown ones included, keeps digits only.
std::string FilterTypedText(int kind, const std::string& text) {
  if (kind == kTypedString) return text;
  std::string kept;
  if (kind == kTypedFloat || kind == kTypedDouble) {
    bool point = false;
    for (char c : text) {
      if (c == '.') {
        if (point) break;
        point = true;
        kept += c;
      } else if (IsDigit(c)) {
        kept += c;
      }
    }
    return kept;
  }
  for (char c : text) {
    if (IsDigit(c)) kept += c;
  }
  return kept;
}

std::optional<std::vector<uint8_t>> ConvertTypedValue(int kind, const std::string& text) {
  // For strings the length limit counts GBK bytes, falling back to the text itself when conversion
  // fails. For other kinds it counts the text.
  std::string bytes = text;
  if (kind == kTypedString) {
    std::optional<std::string> gbk = kv::platform::Utf8ToGbk(text);
    bytes = gbk ? *gbk : text;
  }
  // An over-long text gives nullopt, whereas an unknown kind gives an empty vector.
  if (bytes.size() > kMaxTypedValueLength) return std::nullopt;
  switch (kind) {
    // The value wraps modulo 2^32 and is then cut to 8 bits: "300" gives 0x2C.
    case kTypedByte: return LittleEndianBytes(static_cast<uint8_t>(DecimalModulo32(text)));
    // Kind 2 converts like WORD and kind 4 like DWORD.
    case 2:
    case kTypedWord: return LittleEndianBytes(static_cast<uint16_t>(DecimalModulo32(text)));
    case 4:
    case kTypedDword: return LittleEndianBytes(DecimalModulo32(text));
    case kTypedFloat: return LittleEndianBytes(ParseReal<float>(text));
    case kTypedDouble: return LittleEndianBytes(ParseReal<double>(text));
    case kTypedString: return std::vector<uint8_t>(bytes.begin(), bytes.end());
    default: return std::vector<uint8_t>{};
  }
}

}  // namespace benchcore::dialogs
