// Reading Intel-HEX files strictly.
#include "hexflat/intel_hex_file.h"

#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/hex_digits.h"
#include "platform/regular_file.h"

namespace kv::hexflat {

IntelHexFile ReadIntelHexFile(const std::string& path) {
  IntelHexFile file;
  // Only a regular file is read; anything else is refused without being opened.
  const platform::RegularFile opened = platform::OpenRegularFile(path);
  if (!opened) {
    file.error = "cannot open " + path + ": " + opened.reason;
    return file;
  }
  std::string text;
  // A nonzero result is an errno value, turned into text by strerror.
  if (const int error = platform::ReadToEnd(opened.fd.Get(), SIZE_MAX, text)) {
    file.error = "cannot read " + path + ": " + std::strerror(error);
    return file;
  }
  std::istringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Dropping the CR lets CRLF and LF files read alike; lines left empty are skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    // The shortest record is ':' plus five bytes (count, two address bytes, type, checksum), so 11
    // characters; the digits after ':' must come in pairs.
    if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) {
      file.error = where + "not an Intel-HEX record";
      return file;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
      const int hi = platform::HexDigitValue(line[i]);
      const int lo = platform::HexDigitValue(line[i + 1]);
      if (hi < 0 || lo < 0) {
        file.error = where + "bad hexadecimal digit";
        return file;
      }
      bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    // All bytes, checksum included, must sum to 0 modulo 256: ":00000001FF" gives 0x01 + 0xFF =
    // 0x100, which is 0.
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    const size_t count = bytes[0];
    if (bytes.size() != count + 5) {
      file.error = where + "wrong record length";
      return file;
    }
    if (sum != 0) {
      file.error = where + "wrong checksum";
      return file;
    }
    const uint32_t address = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
    // The end record stops reading without an error, so lines after it are never looked at.
    if (bytes[3] == 0x01) return file;
    if (bytes[3] != 0x00) {
      file.error = where + "unsupported record type";
      return file;
    }
    // In 32 bits, 1 byte at 0xFFFF ends exactly at 0x10000 and passes, while 0x20 bytes at 0xFFF0
    // fail.
    if (address + count > 0x10000) {
      file.error = where + "data beyond code memory";
      return file;
    }
    // Skipping records of no data means no chunk is ever empty.
    if (count == 0) continue;
    // 16 bytes at 0x0000 then 16 at 0x0010 merge into one chunk of 32; a record at 0x0100, or one
    // going back below the chunk's end, starts a new chunk.
    if (file.chunks.empty() || file.chunks.back().address + file.chunks.back().bytes.size() != address) {
      file.chunks.push_back(HexChunk{address, {}});
    }
    // The data lies between the four header bytes and the final checksum byte.
    file.chunks.back().bytes.insert(file.chunks.back().bytes.end(), bytes.begin() + 4, bytes.end() - 1);
  }
  // Chunks read before the text ran out stay in the result alongside the error.
  file.error = path + ": no end record";
  return file;
}

}  // namespace kv::hexflat
