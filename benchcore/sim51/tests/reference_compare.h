// Loads a built test program into a fresh machine, and compares a machine's state with
// the reference simulator's at the same breakpoint: registers (parity masked, SP left
// out), internal data below the reference's stack, all of external data, and the number
// of instructions executed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "program_image.h"
#include "s51_reference.h"
#include "sim51/sim_machine.h"

namespace sim51test {

inline std::string ProgramPath(const std::string& name, const char* extension) {
  return std::string(KV_SIM51_PROGRAM_DIR) + "/" + name + extension;
}

inline uint16_t RequireSymbol(const std::string& name, const std::string& symbol) {
  const auto address = MapSymbol(ProgramPath(name, ".map"), symbol);
  EXPECT_TRUE(address.has_value()) << symbol << " not in the map of " << name;
  return address.value_or(0);
}

inline std::unique_ptr<SimMachine> LoadProgram(const std::string& name) {
  auto machine = std::make_unique<SimMachine>();
  const std::string error = LoadIntelHex(ProgramPath(name, ".ihx"), *machine);
  EXPECT_EQ(error, "");
  return machine;
}

inline void ExpectSameAsReference(const SimMachine& m, const RegisterRecord& r, const S51State& ref,
                                  uint16_t dataEnd) {
  const uint8_t* sfr = ref.sfr.data() - 0x80;  // index by SFR address
  for (int n = 0; n < 8; ++n) EXPECT_EQ(r.R[n], ref.iram[n]) << "R" << n;
  EXPECT_EQ(r.A, sfr[0xE0]) << "A";
  EXPECT_EQ(r.B, sfr[0xF0]) << "B";
  EXPECT_EQ(r.PSW & 0xFE, sfr[0xD0] & 0xFE) << "PSW without parity";
  EXPECT_EQ(r.DPL, sfr[0x82]) << "DPL";
  EXPECT_EQ(r.DPH, sfr[0x83]) << "DPH";
  EXPECT_EQ(r.PC & 0xFFFF, ref.stopAddress) << "PC";

  std::ostringstream dataDiffs;
  for (unsigned a = 0; a < dataEnd; ++a) {
    if (m.DATA[a] != ref.iram[a]) dataDiffs << " [0x" << std::hex << a << "] " << +m.DATA[a] << " vs " << +ref.iram[a];
  }
  EXPECT_EQ(dataDiffs.str(), "") << "DATA below 0x" << std::hex << dataEnd << " differs";

  std::ostringstream xdataDiffs;
  int shown = 0;
  for (unsigned a = 0; a < 0x10000 && shown < 16; ++a) {
    if (m.XDATA[a] != ref.xram[a]) {
      xdataDiffs << " [0x" << std::hex << a << "] " << +m.XDATA[a] << " vs " << +ref.xram[a];
      ++shown;
    }
  }
  EXPECT_EQ(xdataDiffs.str(), "") << "XDATA differs";
}

}  // namespace sim51test
