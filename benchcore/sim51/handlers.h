// The instruction handlers, one per family of opcodes. Each family switches on the
// machine's current opcode; the instruction table names the handler of every opcode.
#pragma once

#include <cstdint>

class SimMachine;

namespace sim51 {

// Arithmetic (arithmetic_handlers.cpp)
void OpAdd(SimMachine& m, uint16_t operand);        // ADD, ADDC
void OpSubb(SimMachine& m, uint16_t operand);       // SUBB
void OpIncDec(SimMachine& m, uint16_t operand);     // INC, DEC of A, direct, @Ri, Rn
void OpIncDptr(SimMachine& m, uint16_t operand);    // INC DPTR
void OpMul(SimMachine& m, uint16_t operand);        // MUL AB
void OpDiv(SimMachine& m, uint16_t operand);        // DIV AB
void OpDa(SimMachine& m, uint16_t operand);         // DA A

// Logic (logic_handlers.cpp)
void OpLogic(SimMachine& m, uint16_t operand);      // ORL, ANL, XRL of bytes
void OpAccUnary(SimMachine& m, uint16_t operand);   // CLR A, CPL A, SWAP A
void OpRotate(SimMachine& m, uint16_t operand);     // RR, RRC, RL, RLC

// Bits (bit_handlers.cpp)
void OpBitChange(SimMachine& m, uint16_t operand);  // CLR, SETB, CPL of a bit or C
void OpCarryLogic(SimMachine& m, uint16_t operand); // ORL, ANL C with bit or /bit

// Data moves (move_handlers.cpp)
void OpMov(SimMachine& m, uint16_t operand);        // MOV, MOVC, MOVX, bit moves
void OpXch(SimMachine& m, uint16_t operand);        // XCH A with direct, @Ri, Rn
void OpXchd(SimMachine& m, uint16_t operand);       // XCHD A,@Ri
void OpPush(SimMachine& m, uint16_t operand);       // PUSH direct
void OpPop(SimMachine& m, uint16_t operand);        // POP direct

// Flow of control (jump_handlers.cpp)
void OpNop(SimMachine& m, uint16_t operand);        // NOP
void OpReserved(SimMachine& m, uint16_t operand);   // 0xA5: no effect, PC stays
void OpAjmp(SimMachine& m, uint16_t operand);       // AJMP
void OpAcall(SimMachine& m, uint16_t operand);      // ACALL
void OpLjmp(SimMachine& m, uint16_t operand);       // LJMP
void OpLcall(SimMachine& m, uint16_t operand);      // LCALL, reserved calls included
void OpRet(SimMachine& m, uint16_t operand);        // RET, RETI
void OpJmpIndirect(SimMachine& m, uint16_t operand);// JMP @A+DPTR
void OpShortJump(SimMachine& m, uint16_t operand);  // SJMP, JC, JNC, JZ, JNZ
void OpBitJump(SimMachine& m, uint16_t operand);    // JB, JNB, JBC
void OpCjne(SimMachine& m, uint16_t operand);       // CJNE
void OpDjnz(SimMachine& m, uint16_t operand);       // DJNZ

}  // namespace sim51
