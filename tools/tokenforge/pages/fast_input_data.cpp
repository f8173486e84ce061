// Typed values to little-endian bytes and back, independent of the user's locale.
#include "tokenforge/pages/fast_input_data.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace kv::tokenforge {
namespace {

// The same six characters isspace accepts in the C locale, fixed here so the user's locale has no
// effect.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal integer as the C library's string-to-long reads it, held within
// [-2^31, 2^32 - 1] so that both signed and unsigned 32-bit values keep their bytes.
int64_t ReadInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at 2^32 once the value passes 2^32 − 1, so a long run of digits cannot overflow
    // int64. The clamp then gives 2^32 − 1, or −2^31 for a negative value.
    if (value > 0xFFFFFFFFll) value = 0x100000000ll;  // enough to clamp below
  }
  if (negative) value = -value;
  return std::clamp<int64_t>(value, INT32_MIN, 0xFFFFFFFFll);
}

// A decimal floating-point number read up to the first character that does not fit; 0
// when nothing can be read. Always with a decimal point.
double ReadDouble(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // from_chars does not accept a leading '+', so it is skipped here.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  // On result_out_of_range, from_chars leaves value untouched, so 0 is returned then as well.
  if (error == std::errc::invalid_argument) return 0;
  (void)end;
  return value;
}

}  // namespace

// Keeps at most 8 bytes and copies nothing when bytes is null; the text starts as the placeholder.
FastInputData::FastInputData(int count, const uint8_t* bytes) : text_(kFastInputPlaceholder) {
  length_ = std::clamp(count, 0, 8);
  if (bytes != nullptr) std::memcpy(value_.data(), bytes, static_cast<size_t>(length_));
}

// Empty text zeroes the held bytes and sets the length to 0. Otherwise the type picks the width,
// and the value's low bytes are stored little-endian.
void FastInputData::ParseValue(int type, const std::string& text) {
  if (text.empty()) {
    std::fill_n(value_.begin(), std::clamp(length_, 0, 8), 0);
    length_ = 0;
    return;
  }
  uint64_t bits = 0;
  switch (type) {
    case kTypeByte:
      bits = static_cast<uint64_t>(ReadInteger(text));
      length_ = 1;
      break;
    case kTypeInt:
    case kTypeWord:
      bits = static_cast<uint64_t>(ReadInteger(text));
      length_ = 2;
      break;
    case kTypeLong:
    case kTypeDword:
      bits = static_cast<uint64_t>(ReadInteger(text));
      length_ = 4;
      break;
    case kTypeDouble:
      bits = std::bit_cast<uint64_t>(ReadDouble(text));
      length_ = 8;
      break;
    case kTypeChar:
      bits = static_cast<uint8_t>(text[0]);
      length_ = 1;
      break;
    // An unknown type leaves value_ as it was but sets the length to 0.
    default:
      length_ = 0;
      return;
  }
  // For a word, "70000" (0x11170) is stored as the two bytes 0x70 0x11; the higher bits are
  // dropped.
  for (int i = 0; i < length_; ++i) value_[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Assembles up to count bytes little-endian, with missing bytes as zero, then shows them in the
// type's form: FF FF gives "-1" as int and "65535" as word.
std::string FastInputData::FormatValue(int count, const uint8_t* bytes, int type) {
  uint64_t bits = 0;
  for (int i = 0; i < std::clamp(count, 0, 8); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  switch (type) {
    case kTypeByte:
      return std::to_string(bits & 0xFF);
    case kTypeInt:
      return std::to_string(static_cast<int16_t>(bits & 0xFFFF));
    case kTypeWord:
      return std::to_string(bits & 0xFFFF);
    case kTypeLong:
      return std::to_string(static_cast<int32_t>(bits & 0xFFFFFFFF));
    case kTypeDword:
      return std::to_string(bits & 0xFFFFFFFF);
    case kTypeDouble: {
      char text[400];
      const auto [end, error] =
          std::to_chars(text, text + sizeof text, std::bit_cast<double>(bits), std::chars_format::fixed, 6);
      return error == std::errc() ? std::string(text, end) : std::string();
    }
    case kTypeChar:
      // A zero byte is shown as the text ' null ' rather than as an empty string.
      return (bits & 0xFF) == 0 ? std::string("' null '") : std::string(1, static_cast<char>(bits & 0xFF));
    default:
      return {};
  }
}

void FastInputData::OnValueFocus() {
  if (text_ == kFastInputPlaceholder) text_.clear();
}

// Parses the text with the previous type before switching, so the same bytes are shown in the new
// form: "-1" as int becomes FF FF, then "65535" as word.
void FastInputData::OnTypeClicked(int type) {
  const int previous = type_;
  type_ = type;
  ParseValue(previous, text_);
  text_ = FormatValue(length_, value_.data(), type_);
}

// Clears the placeholder first, so an untouched field parses as empty and gives length 0.
void FastInputData::OnOk() {
  if (text_ == kFastInputPlaceholder) text_.clear();
  ParseValue(type_, text_);
}

}  // namespace kv::tokenforge
