// Loading SDCC-built 8051 programs for the tests and the benchmark: the Intel-HEX output
// into a machine's code memory, symbol addresses from the linker's map file, and running
// a machine until it reaches an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim51/sim_machine.h"

namespace sim51test {

// Writes every data record of the Intel-HEX file into the machine's CODE through
// SimWriteCode. Returns an empty string, or what was wrong with the file.
std::string LoadIntelHex(const std::string& path, SimMachine& machine);

// The address of a global symbol in a linker map file (sdld's or SDCC's layout).
std::optional<uint16_t> MapSymbol(const std::string& mapPath, const std::string& symbol);

// Steps until the record's PC is `address` or `maxSteps` instructions ran; returns the
// number of instructions executed. The record's PC is cleared to 16 bits before each step,
// as the driver's run loop does.
uint64_t RunTo(SimMachine& machine, RegisterRecord& record, uint16_t address, uint64_t maxSteps);

// Sum of the execution counts of all opcodes.
uint64_t TotalExecutions(const SimMachine& machine);

}  // namespace sim51test
