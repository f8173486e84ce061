// A save of content back into the file it was read from, as the kit's image and settings
// editors save: for tests that rewrite a file as such a program does.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/atomic_file.h"

namespace kv::platform::testing {

// SaveFile of `content` into `file` with `options`, back into the file that `file` names
// now (SaveOptions::readFrom is that file).
AtomicWriteResult SaveBack(const std::filesystem::path& file, std::string_view content, SaveOptions options);
// The same for a secret (PINs), or a private key, as the kit's images and settings hold.
AtomicWriteResult SaveBack(const std::filesystem::path& file, std::string_view content,
                           SavedContent kind = SavedContent::Secret);

}  // namespace kv::platform::testing
