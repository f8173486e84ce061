// Intel-HEX files as the host loads them into code memory: the data records as chunks of
// consecutive bytes, checked record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace benchhost {

struct HexChunk {
  uint32_t address = 0;  // code address, below 0x10000
  std::vector<uint8_t> bytes;
};

struct HexFile {
  std::string error;  // empty when the file was read whole
  std::vector<HexChunk> chunks;
};

// Reads data (00) and end (01) records; every record's checksum and length are checked
// and its data must lie in the 64 KB of code memory. Adjacent records are merged into one
// chunk.
HexFile ReadIntelHex(const std::string& path);

}  // namespace benchhost
