// The flash download's test programs: Intel-HEX files written for the test, and the
// program file a download leaves in an image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vfs/kv520_vfs.h"

namespace benchhost_test {

// Writes an Intel-HEX file with the bytes at their addresses (16-byte data records).
void WriteHexFile(const std::string& path, const std::map<uint16_t, std::vector<uint8_t>>& program);

// The two-part program of the download tests: 0x0000-0x00FF and 0x1000-0x10FF, each byte
// its address's low byte plus one for the second part.
std::map<uint16_t, std::vector<uint8_t>> TwoPartProgram();

// The flat image of `program`: `size` bytes, zeros where it has none.
std::vector<uint8_t> Flat(const std::map<uint16_t, std::vector<uint8_t>>& program, size_t size);

// The data of the executable file `id` in the image's folder `folder`; empty with
// `found` false when there is none.
std::vector<uint8_t> ProgramFile(const std::string& imagePath, const char* folder, uint16_t id, bool& found);

// One line per entry, sorted by ID within each folder (a token lists its entries in its
// own order): path, kind, type, size, free space and a checksum of the data.
std::string TreeListing(const KV520::CKV520Vfs& image);

}  // namespace benchhost_test
