// What the tests of SDCC-built token programs share: the path of a built program and a
// program on its own machine, fixture card and recording host, run to its _exit as the
// emulated token runs one.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "card_os_test_support.h"
#include "program_image.h"

namespace cardos_test {

inline std::string ProgramPath(const std::string& name, const char* extension) {
  return std::string(KV_CARDOS_PROGRAM_DIR) + "/" + name + extension;
}

struct TokenRun {
  std::unique_ptr<SimMachine> machine = std::make_unique<SimMachine>();
  KV520::CDebuggerVfs card{0};
  RecordingHost host;
  CCardOs os{*machine, card, host};
  RegisterRecord record{};

  // Loads the program; the card is the fixture image with folder 1000 current.
  explicit TokenRun(const std::string& program) {
    EXPECT_EQ(sim51test::LoadIntelHex(ProgramPath(program, ".ihx"), *machine), "");
    BuildFixtureImage(card);
  }
  CardProgramRun Run(uint64_t maxInstructions = 2'000'000) { return RunToExit(os, record, maxInstructions); }
  Bytes Xdata(uint16_t address, size_t length) const {
    const auto first = machine->XDATA.begin() + address;
    return Bytes(first, first + static_cast<std::ptrdiff_t>(length));
  }
};

}  // namespace cardos_test
