// Replacing a file's whole contents so that any failure leaves the old file as it was:
// the bytes go to a temporary file in the target's folder, are flushed to disk, and the
// temporary file is renamed over the target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KV520 {

// Throws File_Ptr::FILE_OPEN_ERROR when the target cannot be written (it exists but is
// not a writable regular file, or no file can be created in its folder) and
// File_Ptr::FILE_WRITE_ERROR when writing, flushing or renaming fails. An existing
// target keeps its permission bits; no temporary file is left behind.
void ReplaceFileContents(const char* fileName, const uint8_t* data, size_t size);

}  // namespace KV520
