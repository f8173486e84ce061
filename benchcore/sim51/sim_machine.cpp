// The machine's step: fetch at PC, run the opcode's handler on the caller's register
// record and keep the registers and their mirrors in DATA in agreement.
#include "sim51/sim_machine.h"

SimMachine::SimMachine() : OpcodeTable(InitialOpcodeTable()) {}

namespace {

// A register that differs from its value at the end of the previous instruction was
// changed (by the IDE or by this instruction) and is written to its mirror; otherwise the
// instruction may have written the mirror through a direct address, so it is reloaded.
inline void Reconcile(uint8_t& reg, uint8_t& noted, uint8_t& mirror) {
  const uint8_t value = reg;
  const uint8_t fromMirror = mirror;
  // Written without branches: which registers an instruction changes follows no pattern
  // a branch predictor could learn, and a mispredicted branch per register costs more
  // than the three stores.
  const uint8_t result = value != noted ? value : fromMirror;
  reg = result;
  mirror = result;
  noted = result;
}

}  // namespace

// Kept inline so that SimStep, the per-instruction path of every run, has no extra call.
inline void SimMachine::Execute(uint8_t opcode, uint16_t operand, RegisterRecord& record) {
  // The caller's record is the machine's registers for this instruction; `noted` holds
  // the mirrored registers as the previous instruction ended.
  current = &record;

  currentOpcode = opcode;
  OpcodeEntry& entry = OpcodeTable[opcode];
  ++entry.executions;
  entry.handler(*this, operand);

  // Reconcile the mirrors; a changed register wins over a changed mirror.
  Reconcile(record.A, noted.A, DATA[SFR_ACC]);
  Reconcile(record.PSW, noted.PSW, DATA[SFR_PSW]);
  Reconcile(record.DPL, noted.DPL, DATA[SFR_DPL]);
  Reconcile(record.DPH, noted.DPH, DATA[SFR_DPH]);
  for (unsigned n = 0; n < 8; ++n) {
    Reconcile(record.R[n], noted.R[n], DATA[n]);
  }

  // B is copied one way, from its SFR byte.
  record.B = DATA[SFR_B];
  current = &idleRecord;  // the caller's record may not outlive the step
}

void SimMachine::SimExecute(uint8_t opcode, uint16_t operand, RegisterRecord& record) {
  Execute(opcode, operand, record);
}

int SimMachine::SimStep(RegisterRecord& record) {
  const uint16_t pc = static_cast<uint16_t>(record.PC);
  const uint8_t opcode = CODE[pc];
  const uint16_t operand = static_cast<uint16_t>(CODE[static_cast<uint16_t>(pc + 1)] |
                                                 CODE[static_cast<uint16_t>(pc + 2)] << 8);
  Execute(opcode, operand, record);
  return 1;
}
