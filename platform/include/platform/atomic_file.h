// Replacing a file's content so that a crash or a full disk never leaves it half
// written: the new content goes to a temporary file in the same folder, is flushed to
// disk and renamed over the target.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::platform {

// False (and the old file untouched) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace kv::platform
