// Intel-HEX loading, map-file symbols and run-to-address for the tests and the benchmark.
#include "program_image.h"

#include <fstream>
#include <regex>
#include <vector>

namespace sim51test {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string LoadIntelHex(const std::string& path, SimMachine& machine) {
  std::ifstream in(path);
  if (!in) return "cannot open " + path;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string where = path + ":" + std::to_string(lineNumber);
    if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) return where + ": not a record";
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
      const int hi = HexDigit(line[i]);
      const int lo = HexDigit(line[i + 1]);
      if (hi < 0 || lo < 0) return where + ": bad hex digit";
      bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return where + ": bad checksum";
    const size_t count = bytes[0];
    if (bytes.size() != count + 5) return where + ": bad length";
    const uint32_t address = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
    switch (bytes[3]) {
      case 0x00:
        if (count > 0 && machine.SimWriteCode(bytes.data() + 4, address, static_cast<uint32_t>(count)) != 0) {
          return where + ": data outside code memory";
        }
        break;
      case 0x01:
        return "";
      default:
        return where + ": unsupported record type";
    }
  }
  return path + ": no end record";
}

std::optional<uint16_t> MapSymbol(const std::string& mapPath, const std::string& symbol) {
  std::ifstream in(mapPath);
  if (!in) return std::nullopt;
  const std::regex pattern("([0-9A-Fa-f]{8})\\s+" + symbol + "(\\s|$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, pattern)) {
      return static_cast<uint16_t>(std::stoul(match[1].str(), nullptr, 16));
    }
  }
  return std::nullopt;
}

uint64_t RunTo(SimMachine& machine, RegisterRecord& record, uint16_t address, uint64_t maxSteps) {
  uint64_t steps = 0;
  while (steps < maxSteps) {
    record.PC &= 0xFFFF;
    if (record.PC == address) break;
    machine.SimStep(record);
    ++steps;
  }
  return steps;
}

uint64_t TotalExecutions(const SimMachine& machine) {
  uint64_t total = 0;
  for (const OpcodeEntry& entry : machine.OpcodeTable) total += entry.executions;
  return total;
}

}  // namespace sim51test
