// The two places where the simulated 8051 hands over to the card-OS emulation: LCALL to a
// code address of 0xFF00 or above, and ADD A,#data while parameter mode is on. The card-OS
// library implements this interface; a machine without one runs both as plain MCS-51
// instructions.
#pragma once

#include <cstdint>

class SimMachine;

class SimCardOsTrap {
 public:
  virtual ~SimCardOsTrap() = default;

  // LCALL to `target` (0xFF00-0xFFFF); `next` is the address after the LCALL. Nothing has
  // been pushed. The call may change the registers (machine.Registers()) and the memories;
  // it returns the code address at which execution continues.
  virtual uint16_t ReservedCall(SimMachine& machine, uint16_t target, uint16_t next) = 0;

  // Asked by ADD A,#data (opcode 0x24) before it adds. While this answers true the
  // instruction stores A into ParamSlots[data] instead, changes no register and no flag,
  // and moves on to the next instruction.
  virtual bool ParameterMode() const = 0;
};
