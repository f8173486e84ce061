// A PIN as text and as the bytes a token compares. Every program of the kit turns a PIN
// text (UTF-8: typed into a window or read from a settings file) into bytes here, as its
// GBK bytes, the kit's 8-bit code page, so that a PIN set in one program verifies from
// every other. A character that GBK cannot represent, and a malformed UTF-8 sequence,
// becomes '?'.
//
// PIN lengths count these bytes: a Chinese character takes two of a PIN's 8 or 24.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KV520 {

// The GBK bytes of the whole text.
std::string PinTextToGbk(std::string_view text);

// The longest beginning of `text` whose GBK bytes fit in `length` bytes; a character is
// never split.
std::string CutPinText(std::string_view text, size_t length);

// The PIN's `length` bytes: the GBK bytes of CutPinText(text, length), padded with zero
// bytes.
std::vector<uint8_t> PinTextBytes(std::string_view text, size_t length);

}  // namespace KV520
