// The typed-value dialog's logic: a number typed as one of six types becomes its
// little-endian bytes, and bytes are shown again as a number of another type.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kv::tokenforge {

// The type radios in their order, plus the character type of the conversions.
enum FastInputType { kTypeByte = 0, kTypeInt, kTypeWord, kTypeLong, kTypeDword, kTypeDouble, kTypeChar };

inline constexpr char kFastInputPlaceholder[] = "<在此输入数据>";

class FastInputData {
 public:
  // Takes min(count, 8) bytes as the value; type byte; the text is the placeholder.
  FastInputData(int count, const uint8_t* bytes);

  // Sets the value and its length from `text` read as `type`. The integer types read a
  // decimal number (leading blanks, a sign, digits up to the first other character; no
  // digits give 0); numbers beyond the 32-bit range stop at -2147483648 or 4294967295 and
  // keep their low bytes. The double reads a decimal number with a point whatever the
  // user's locale. An empty text zeroes the old length's bytes and gives length 0.
  void ParseValue(int type, const std::string& text);
  // The text of `count` bytes read little-endian, shown as `type` ("%u", "%d", "%.6f" with
  // a point, "%c", "' null '" for a zero character).
  static std::string FormatValue(int count, const uint8_t* bytes, int type);

  // The value edit gets the focus: the placeholder goes.
  void OnValueFocus();
  // A type radio is clicked: the text is read as the previous type and shown as the new.
  void OnTypeClicked(int type);
  // OK: the text is read as the chosen type.
  void OnOk();

  const std::array<uint8_t, 8>& Value() const { return value_; }
  int Length() const { return length_; }
  int Type() const { return type_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::array<uint8_t, 8> value_{};
  int length_ = 0;
  int type_ = kTypeByte;
  std::string text_;
};

}  // namespace kv::tokenforge
