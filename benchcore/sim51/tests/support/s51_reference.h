// Runs a program in the reference simulator ucsim (`s51`) to a breakpoint and reads back
// its state: internal RAM, SFRs, external RAM and the instruction count.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim51test {

struct S51State {
  std::string error;              // empty when the run reached the breakpoint
  uint32_t stopAddress = 0;
  uint64_t instructions = 0;      // instructions executed before the breakpoint
  std::array<uint8_t, 256> iram{};
  std::array<uint8_t, 128> sfr{};  // SFR 0x80-0xFF
  std::vector<uint8_t> xram;       // 64 KB
};

// Starts `s51Path` on the Intel-HEX file with internal and external RAM zero-filled, runs
// to `breakAddress` and dumps the state. Gives up after `timeoutSeconds`.
S51State RunS51(const std::string& s51Path, const std::string& ihxPath, uint16_t breakAddress,
                int timeoutSeconds = 120);

}  // namespace sim51test
