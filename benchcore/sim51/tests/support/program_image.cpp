// Intel-HEX loading, map-file symbols and run-to-address for the tests and the benchmark.
#include "program_image.h"

#include <fstream>
#include <regex>

#include "hexflat/intel_hex_file.h"

namespace sim51test {

// Reads the whole file before touching the machine, so a parse error returns with CODE unchanged.
// Chunks are then written in file order, and the first one SimWriteCode refuses (nonzero result)
// ends the load with the earlier chunks already written.
std::string LoadIntelHex(const std::string& path, SimMachine& machine) {
  const kv::hexflat::IntelHexFile file = kv::hexflat::ReadIntelHexFile(path);
  if (!file.error.empty()) return file.error;
  for (const kv::hexflat::HexChunk& chunk : file.chunks) {
    if (machine.SimWriteCode(chunk.bytes.data(), chunk.address, static_cast<uint32_t>(chunk.bytes.size())) != 0) {
      return path + ": data outside code memory";
    }
  }
  return "";
}

std::optional<uint16_t> MapSymbol(const std::string& mapPath, const std::string& symbol) {
  std::ifstream in(mapPath);
  if (!in) return std::nullopt;
  // Matches eight hex digits, blanks, then the symbol followed by a blank or the line's end, so a
  // longer name that only begins with the symbol is passed over; the first matching line wins.
  const std::regex pattern("([0-9A-Fa-f]{8})\\s+" + symbol + "(\\s|$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, pattern)) {
      // The cast keeps the low 16 bits, e.g. "0000C03A" gives 0xC03A.
      return static_cast<uint16_t>(std::stoul(match[1].str(), nullptr, 16));
    }
  }
  return std::nullopt;
}

uint64_t RunTo(SimMachine& machine, RegisterRecord& record, uint16_t address, uint64_t maxSteps) {
  uint64_t steps = 0;
  while (steps < maxSteps) {
    // Masking before the comparison keeps it in step with the driver; a PC already at `address`
    // returns 0 without stepping.
    record.PC &= 0xFFFF;
    if (record.PC == address) break;
    machine.SimStep(record);
    ++steps;
  }
  return steps;
}

uint64_t TotalExecutions(const SimMachine& machine) {
  uint64_t total = 0;
  // Every table entry is added, so this is the count over all opcodes the machine has run.
  for (const OpcodeEntry& entry : machine.OpcodeTable) total += entry.executions;
  return total;
}

}  // namespace sim51test
