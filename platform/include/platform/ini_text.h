// Values of INI settings text: "[Section]" lines open a section, "key=value" lines give
// values, lines starting with ';' or '#' are comments. Section and key names compare
// without regard to case and blanks around names and values are ignored.
#pragma once

#include <optional>
#include <string_view>

namespace kv::platform {

// The value of `key` in `section` (the last one when it occurs more than once), or
// nothing. The view points into `text`.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

}  // namespace kv::platform
