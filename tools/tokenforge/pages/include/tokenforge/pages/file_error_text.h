// The message shown when a PC file cannot be opened, read or written.
#pragma once

#include <string>

namespace kv::tokenforge {

// The text for the system error `error` (an errno value) on the file `path` (UTF-8).
std::string FileErrorText(const std::string& path, int error);

}  // namespace kv::tokenforge
