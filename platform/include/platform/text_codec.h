// GBK <-> UTF-8 conversion for the edges where a person reads a text.
// The kit's C interfaces and tables carry GBK bytes; Qt widgets, terminal output and
// saved reports are UTF-8.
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

}  // namespace kv::platform
