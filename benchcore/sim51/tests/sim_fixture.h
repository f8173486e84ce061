// A fresh machine with a register record, code placed at an address and steps taken the
// way the driver takes them (PC cleared to 16 bits before each step).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim51/sim_machine.h"

struct SimFixture {
  std::unique_ptr<SimMachine> machine = std::make_unique<SimMachine>();
  RegisterRecord record{};

  void Place(uint16_t origin, const std::vector<uint8_t>& code) {
    for (size_t i = 0; i < code.size(); ++i) {
      machine->CODE[static_cast<uint16_t>(origin + i)] = code[i];
    }
    record.PC = origin;
  }
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      record.PC &= 0xFFFF;
      machine->SimStep(record);
    }
  }
  uint16_t Pc() const { return static_cast<uint16_t>(record.PC); }
};
