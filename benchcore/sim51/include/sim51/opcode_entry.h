// One row of the simulator's instruction table: what the MCS-51 instruction set fixes for
// an opcode, the handler that executes it and how often it ran.
#pragma once

#include <cstdint>

class SimMachine;

// Executes one instruction. The machine's current opcode tells apart the opcodes of a
// family; `operand` holds the first operand byte in its low byte and the second in its
// high byte. The handler advances PC by the row's length, or sets it for a taken jump.
using SimHandler = void (*)(SimMachine& machine, uint16_t operand);

struct OpcodeEntry {
  const char* mnemonic;   // for people; nothing depends on its wording
  int32_t length;         // instruction length in bytes, 1 to 3
  int32_t clockPeriods;   // 12 x machine cycles; informational
  SimHandler handler;
  uint32_t executions;    // times this opcode ran on this machine
  uint32_t index;         // opcode + 1
};
