// The simulated 8051 of the debug driver and the emulated token: its memories, registers,
// parameter slots, call stack and instruction table, the step that executes one
// instruction, and the accessors through which the driver reads and writes the memories.
//
// A machine is an object: the driver holds one for its whole life, the emulated token makes
// one per program run. It is large (about 200 KB), so it lives on the heap
// (std::make_unique<SimMachine>()). It is used from one thread at a time.
//
// Accessors: (buffer, start address, byte count) -> 0 when the bytes were copied, else a
// non-zero value and nothing copied:
//   - the start address itself when the start is refused (above 0xFFFE; 0xFF or above for
//     the indirect view), so the last byte of a space can never start a transfer;
//   - the end of the space (0x10000; 0x100 for the indirect view) when the transfer starts
//     inside but would run past that end. Such a transfer is refused whole rather than
//     wrapped: a memory window reaching past the end gets an error, never bytes from the
//     start of the space.
// Instructions themselves wrap at 64 KB as the processor's 16-bit addresses do: operand
// fetches at CODE 0xFFFE/0xFFFF, MOVC, MOVX @DPTR and JMP @A+DPTR.
#pragma once

#include <array>
#include <cstdint>

#include "sim51/card_os_trap.h"
#include "sim51/opcode_entry.h"
#include "sim51/register_record.h"

constexpr uint32_t SIM_SPACE_SIZE = 0x10000;      // DATA, XDATA and CODE
constexpr uint32_t SIM_IDATA_SIZE = 0x100;        // the indirect-addressing view of DATA
constexpr uint32_t SIM_PARAM_SLOT_COUNT = 256;
constexpr uint32_t SIM_CALL_STACK_SIZE = 4096;

// DATA addresses of the special function registers the simulator knows.
constexpr uint8_t SFR_SP = 0x81;   // an ordinary byte: writing it does not move the stack
constexpr uint8_t SFR_DPL = 0x82;
constexpr uint8_t SFR_DPH = 0x83;
constexpr uint8_t SFR_PSW = 0xD0;
constexpr uint8_t SFR_ACC = 0xE0;
constexpr uint8_t SFR_B = 0xF0;

// PSW flag bits the simulator computes (parity, bit 0, never is).
constexpr uint8_t PSW_CY = 0x80;
constexpr uint8_t PSW_AC = 0x40;
constexpr uint8_t PSW_OV = 0x04;

class SimMachine {
 public:
  // Every memory, register, slot and count zero; no card-OS trap.
  SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  // Executes the instruction at the record's PC (low 16 bits): opcode CODE[PC], operand
  // word CODE[PC + 1] | CODE[PC + 2] << 8, addresses wrapping at 64 KB; then SimExecute.
  // Returns 1.
  int SimStep(RegisterRecord& record);

  // Executes one instruction on the caller's record: the record's registers are the
  // machine's registers for the instruction (the IDE may have changed them since the last
  // one), the opcode's handler runs, the register mirrors in DATA are reconciled (a
  // register that changed since the previous instruction ended wins and is copied to its
  // mirror; an unchanged one is reloaded from its mirror, which the instruction may have
  // written), and the record's B is set from DATA 0xF0.
  //
  // The handlers work on the caller's record in place rather than on a copy that is taken
  // in and handed back: the result is the same, without two record copies per step. The
  // machine keeps what reconciliation needs, the mirrored registers (A, PSW, DPL, DPH,
  // R0-R7) as the previous instruction left them.
  void SimExecute(uint8_t opcode, uint16_t operand, RegisterRecord& record);

  // The register record of the instruction being executed. The card-OS trap reads and
  // changes registers through it; outside a step it names an unused record of its own.
  RegisterRecord& Registers() { return *current; }
  const RegisterRecord& Registers() const { return *current; }

  uint32_t SimReadData(void* buffer, uint32_t start, uint32_t count) const;
  uint32_t SimWriteData(const void* buffer, uint32_t start, uint32_t count);
  uint32_t IdataRead(void* buffer, uint32_t start, uint32_t count) const;
  uint32_t IdataWrite(const void* buffer, uint32_t start, uint32_t count);
  uint32_t SimReadXdata(void* buffer, uint32_t start, uint32_t count) const;
  uint32_t SimWriteXdata(const void* buffer, uint32_t start, uint32_t count);
  uint32_t SimReadCode(void* buffer, uint32_t start, uint32_t count) const;
  uint32_t SimWriteCode(const void* buffer, uint32_t start, uint32_t count);

  // The card-OS emulation that serves reserved calls and parameter mode; not owned.
  // nullptr (the default) runs LCALL and ADD A,#data as plain instructions.
  void SetCardOsTrap(SimCardOsTrap* trap) { cardOsTrap = trap; }
  SimCardOsTrap* CardOsTrap() const { return cardOsTrap; }

  // Machine state. Handlers, the card-OS emulation and tests work on these directly.
  uint8_t currentOpcode = 0;
  // Internal data memory: direct and indirect addresses 0x00-0xFF (0x80-0xFF are the SFR
  // bytes); bytes above 0xFF only through the DATA accessors.
  std::array<uint8_t, SIM_SPACE_SIZE> DATA{};
  std::array<uint8_t, SIM_PARAM_SLOT_COUNT> ParamSlots{};
  std::array<uint8_t, SIM_SPACE_SIZE> XDATA{};
  std::array<uint8_t, SIM_SPACE_SIZE> CODE{};
  // Return addresses and pushed bytes, indexed by SP; only 0x000-0x100 are ever used.
  std::array<uint8_t, SIM_CALL_STACK_SIZE> CallStack{};
  // The instruction table, indexed by opcode; executions count on this machine.
  std::array<OpcodeEntry, 256> OpcodeTable;

 private:
  // The mirrored registers as the previous instruction left them.
  struct NotedRegisters {
    uint8_t R[8];
    uint8_t A;
    uint8_t PSW;
    uint8_t DPL;
    uint8_t DPH;
  };

  void Execute(uint8_t opcode, uint16_t operand, RegisterRecord& record);

  SimCardOsTrap* cardOsTrap = nullptr;
  RegisterRecord idleRecord{};            // what Registers() names outside a step
  RegisterRecord* current = &idleRecord;
  NotedRegisters noted{};
};

// The instruction table as a new machine starts with it (every execution count 0).
const std::array<OpcodeEntry, 256>& InitialOpcodeTable();
