// Registers between the host and the simulator: the PC in code-address form, AG_RegAcc
// and AG_AllReg.
#include <cstring>

#include "frame.h"

namespace benchcore {

// Keeps only the low 16 bits of the PC and adds CODE_ADDRESS_BASE, so a PC of 0x1234 reads as
// CODE_ADDRESS_BASE + 0x1234.
uint32_t GetHostPC() { return (Driver().theRegisters.PC & 0xFFFF) + CODE_ADDRESS_BASE; }

void SyncHostPC() {
  DriverState& d = Driver();
  // Leaves the PC alone once the host has applied its registers or while a run is under way;
  // otherwise the PC is put in code-address form and recorded as the last PC.
  if (d.theRegistersFromHost || d.theRunning) return;
  d.theRegisters.PC = GetHostPC();
  d.theLastPc = d.theRegisters.PC;
}

void SetPcCell(uint32_t value) { Driver().theRegisters.PC = value; }

// The whole record is copied after the PC cell is set, so the PC ends equal to record.PC.
void ApplyRegisterRecord(const RegisterRecord& record) {
  SetPcCell(record.PC);
  Driver().theRegisters = record;
}

void WriteHostPcCell() {
  DriverState& d = Driver();
  if (d.theHostPcCell != nullptr) *d.theHostPcCell = d.theRegisters.PC;
}

}  // namespace benchcore

using namespace benchcore;

// Returns 1 during shutdown or a run and 3 for an unknown code. A null value buffer or an unknown
// register number still returns 0 and changes nothing.
AG_EXPORT uint32_t AG_RegAcc(uint16_t code, uint32_t reg, void* value) {
  DriverState& d = Driver();
  if (d.theShutdown || d.theRunning) return 1;
  RegisterRecord& r = d.theRegisters;
  auto* bytes = static_cast<uint8_t*>(value);
  switch (code) {
    case AG_REG_READ:
      // Syncing first hands the host the PC in code-address form.
      SyncHostPC();
      if (bytes == nullptr) return 0;
      if (reg < 8) {
        bytes[0] = r.R[reg];
      } else if (reg == AG_REG_A) {
        bytes[0] = r.A;
      } else if (reg == AG_REG_DPTR) {
        // DPH is the high byte and DPL the low byte, copied as one 16-bit value in host byte
        // order.
        const uint16_t dptr = static_cast<uint16_t>(r.DPH << 8 | r.DPL);
        std::memcpy(bytes, &dptr, sizeof dptr);
      } else if (reg == AG_REG_PC) {
        std::memcpy(bytes, &r.PC, sizeof r.PC);
      }
      return 0;
    case AG_REG_WRITE:
      if (bytes == nullptr) return 0;
      // Only R0-R7, A and DPTR can be written here; B, SP and PSW numbers are ignored.
      if (reg < 8 || reg == AG_REG_A || reg == AG_REG_DPTR) {
        if (reg < 8) r.R[reg] = bytes[0];
        if (reg == AG_REG_A) r.A = bytes[0];
        if (reg == AG_REG_DPTR) {
          r.DPL = bytes[0];
          r.DPH = bytes[1];
        }
        ApplyRegisterRecord(RegisterRecord(r));
      } else if (reg == AG_REG_PC) {
        uint32_t pc;
        std::memcpy(&pc, bytes, sizeof pc);
        // The PC is stored as given, not masked; SyncHostPC puts it in code-address form later.
        d.theLastPc = pc;
        r.PC = pc;
      }
      return 0;
    default:
      return 3;
  }
}

// Code 1 syncs the PC. Code 2 re-applies the current registers and sets the flag that stops
// SyncHostPC from rewriting the PC.
AG_EXPORT uint32_t AG_AllReg(uint16_t code, void* /*record: registers travel through AG_RegAcc and the view*/) {
  DriverState& d = Driver();
  if (d.theShutdown || d.theRunning) return 1;
  switch (code) {
    case 1:
      SyncHostPC();
      return 0;
    case 2:
      ApplyRegisterRecord(RegisterRecord(d.theRegisters));
      d.theRegistersFromHost = true;
      return 0;
    default:
      return 3;
  }
}
