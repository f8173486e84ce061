// GBK <-> UTF-8 and GBK <-> UTF-16 conversion for the edges where text leaves the kit's
// 8-bit interfaces. The kit's C interfaces and tables carry GBK bytes; Qt widgets, terminal
// output and saved reports are UTF-8; automation strings are UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::platform {

// Converts GBK bytes to UTF-8. Bytes that are not valid GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Converts UTF-8 to GBK. Returns nothing when the text is not valid UTF-8 or holds a
// character that GBK cannot represent.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

// Converts GBK bytes to UTF-16. Bytes that are not valid GBK become U+FFFD.
std::u16string GbkToUtf16(std::string_view gbk);

// Converts UTF-16 to GBK. A character that GBK cannot represent, or a lone surrogate,
// becomes `replacement`.
std::string Utf16ToGbk(std::u16string_view text, char replacement = '?');

// Converts UTF-16 to GBK. Returns nothing when the text holds a character that GBK cannot
// represent or a lone surrogate.
std::optional<std::string> Utf16ToGbkStrict(std::u16string_view text);

}  // namespace kv::platform
