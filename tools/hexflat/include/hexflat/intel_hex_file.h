// Intel-HEX files read strictly, as a debugger loads a program into code memory: the data
// records as chunks of consecutive bytes, every record checked. (The converter's own reading,
// hex_record_reader.h, is lenient on purpose.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::hexflat {

struct HexChunk {
  uint32_t address = 0;  // code address, below 0x10000
  std::vector<uint8_t> bytes;
};

struct IntelHexFile {
  std::string error;  // empty when the file was read whole
  std::vector<HexChunk> chunks;
};

// Reads data (00) and end (01) records; every record's checksum and length are checked
// and its data must lie in the 64 KB of code memory. Adjacent records are merged into one
// chunk.
IntelHexFile ReadIntelHexFile(const std::string& path);

}  // namespace kv::hexflat
