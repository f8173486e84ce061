// Typed value entry ("Instant Edit"): what each kind of value accepts while it is typed and
// the bytes it gives. Integers are decimal and non-negative (no sign can be typed) and
// keep their low bits when they are too large for their size; floats and doubles are IEEE
// 754; every multi-byte value is stored least significant byte first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace benchcore::dialogs {

enum TypedValueKind {
  kTypedByte = 1,
  kTypedWord = 3,
  kTypedDword = 5,
  kTypedFloat = 6,
  kTypedDouble = 7,
  kTypedString = 8,
};

inline constexpr const char* kEditDialogCaption = "Instant Edit";
inline constexpr const char* kTypedTextTooLong = "the input data  too lang!";
// The most bytes a value (and the text typed for it) may have.
inline constexpr size_t kMaxTypedValueLength = 512;

// The entry's title for a kind; the dialog's own caption for kinds without one.
std::string TypedValueTitle(int kind);

// The text as the entry keeps it while it is typed (UTF-8 in, UTF-8 out): only digits for
// the integer kinds (and any unknown kind), digits and one point for floats and doubles
// (the text ends before a second point), anything for a string.
std::string FilterTypedText(int kind, const std::string& text);

// The bytes of a value typed as `text` (already filtered); a string's bytes are its GBK
// bytes without a terminating zero. Nothing when the text is too long (more than 512
// bytes) and the entry refuses it.
std::optional<std::vector<uint8_t>> ConvertTypedValue(int kind, const std::string& text);

}  // namespace benchcore::dialogs
