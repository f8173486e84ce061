// The two text helpers every page uses for file IDs and token paths.
#pragma once

#include <string>

namespace kv::tokenforge {

// True when `text` is acceptable: an ID (isPath false) of at least four characters must not
// start with the reserved IDs 0000, 3F00 or 3F01, and every character must be a hexadecimal
// digit or, in a path, a backslash. An empty text passes.
bool IsValidIdText(const std::string& text, bool isPath);

// Rewrites `text` in place and returns true when it changed it: an ID starting with a
// reserved ID becomes empty; otherwise every character IsValidIdText refuses is removed.
bool FilterIdEdit(std::string& text, bool isPath);

}  // namespace kv::tokenforge
