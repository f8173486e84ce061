// The instruction table: one row per opcode with its MCS-51 mnemonic, length in bytes,
// clock periods (12 per machine cycle) and the handler of its family. Every machine starts
// with a copy of this table and counts executions in its own copy.
#include <array>

#include "handlers.h"
#include "sim51/sim_machine.h"

using namespace sim51;

namespace {

// Rows are in opcode order, so a row's position is the opcode byte that Execute indexes with. Each
// row holds mnemonic, length in bytes, clock periods (12 is one machine cycle, so MUL AB and DIV
// AB at 48 take four), handler, a zero, and the opcode plus one. Members of a family share a
// handler that tells them apart by currentOpcode. AJMP at 0x01, 0x21 ... 0xE1 and ACALL at 0x11
// ... 0xF1 carry address bits 8 to 10 in the opcode's top three bits, so AJMP 0xE1,0x34 at 0x07FE
// reaches 0x0800 | 0x700 | 0x34 = 0x0F34.
constexpr std::array<OpcodeEntry, 256> kInitialTable = {{
    {"NOP", 1, 12, OpNop, 0, 0x001},  // 00
    {"AJMP", 2, 24, OpAjmp, 0, 0x002},  // 01
    {"LJMP", 3, 24, OpLjmp, 0, 0x003},  // 02
    {"RR A", 1, 12, OpRotate, 0, 0x004},  // 03
    {"INC A", 1, 12, OpIncDec, 0, 0x005},  // 04
    {"INC direct", 2, 12, OpIncDec, 0, 0x006},  // 05
    {"INC @R0", 1, 12, OpIncDec, 0, 0x007},  // 06
    {"INC @R1", 1, 12, OpIncDec, 0, 0x008},  // 07
    {"INC R0", 1, 12, OpIncDec, 0, 0x009},  // 08
    {"INC R1", 1, 12, OpIncDec, 0, 0x00A},  // 09
    {"INC R2", 1, 12, OpIncDec, 0, 0x00B},  // 0A
    {"INC R3", 1, 12, OpIncDec, 0, 0x00C},  // 0B
    {"INC R4", 1, 12, OpIncDec, 0, 0x00D},  // 0C
    {"INC R5", 1, 12, OpIncDec, 0, 0x00E},  // 0D
    {"INC R6", 1, 12, OpIncDec, 0, 0x00F},  // 0E
    {"INC R7", 1, 12, OpIncDec, 0, 0x010},  // 0F
    {"JBC bit,rel", 3, 24, OpBitJump, 0, 0x011},  // 10
    {"ACALL", 2, 24, OpAcall, 0, 0x012},  // 11
    {"LCALL", 3, 24, OpLcall, 0, 0x013},  // 12
    {"RRC A", 1, 12, OpRotate, 0, 0x014},  // 13
    {"DEC A", 1, 12, OpIncDec, 0, 0x015},  // 14
    {"DEC direct", 2, 12, OpIncDec, 0, 0x016},  // 15
    {"DEC @R0", 1, 12, OpIncDec, 0, 0x017},  // 16
    {"DEC @R1", 1, 12, OpIncDec, 0, 0x018},  // 17
    {"DEC R0", 1, 12, OpIncDec, 0, 0x019},  // 18
    {"DEC R1", 1, 12, OpIncDec, 0, 0x01A},  // 19
    {"DEC R2", 1, 12, OpIncDec, 0, 0x01B},  // 1A
    {"DEC R3", 1, 12, OpIncDec, 0, 0x01C},  // 1B
    {"DEC R4", 1, 12, OpIncDec, 0, 0x01D},  // 1C
    {"DEC R5", 1, 12, OpIncDec, 0, 0x01E},  // 1D
    {"DEC R6", 1, 12, OpIncDec, 0, 0x01F},  // 1E
    {"DEC R7", 1, 12, OpIncDec, 0, 0x020},  // 1F
    {"JB bit,rel", 3, 24, OpBitJump, 0, 0x021},  // 20
    {"AJMP", 2, 24, OpAjmp, 0, 0x022},  // 21
    {"RET", 1, 24, OpRet, 0, 0x023},  // 22
    {"RL A", 1, 12, OpRotate, 0, 0x024},  // 23
    {"ADD A,#data", 2, 12, OpAdd, 0, 0x025},  // 24
    {"ADD A,direct", 2, 12, OpAdd, 0, 0x026},  // 25
    {"ADD A,@R0", 1, 12, OpAdd, 0, 0x027},  // 26
    {"ADD A,@R1", 1, 12, OpAdd, 0, 0x028},  // 27
    {"ADD A,R0", 1, 12, OpAdd, 0, 0x029},  // 28
    {"ADD A,R1", 1, 12, OpAdd, 0, 0x02A},  // 29
    {"ADD A,R2", 1, 12, OpAdd, 0, 0x02B},  // 2A
    {"ADD A,R3", 1, 12, OpAdd, 0, 0x02C},  // 2B
    {"ADD A,R4", 1, 12, OpAdd, 0, 0x02D},  // 2C
    {"ADD A,R5", 1, 12, OpAdd, 0, 0x02E},  // 2D
    {"ADD A,R6", 1, 12, OpAdd, 0, 0x02F},  // 2E
    {"ADD A,R7", 1, 12, OpAdd, 0, 0x030},  // 2F
    {"JNB bit,rel", 3, 24, OpBitJump, 0, 0x031},  // 30
    {"ACALL", 2, 24, OpAcall, 0, 0x032},  // 31
    {"RETI", 1, 24, OpRet, 0, 0x033},  // 32
    {"RLC A", 1, 12, OpRotate, 0, 0x034},  // 33
    {"ADDC A,#data", 2, 12, OpAdd, 0, 0x035},  // 34
    {"ADDC A,direct", 2, 12, OpAdd, 0, 0x036},  // 35
    {"ADDC A,@R0", 1, 12, OpAdd, 0, 0x037},  // 36
    {"ADDC A,@R1", 1, 12, OpAdd, 0, 0x038},  // 37
    {"ADDC A,R0", 1, 12, OpAdd, 0, 0x039},  // 38
    {"ADDC A,R1", 1, 12, OpAdd, 0, 0x03A},  // 39
    {"ADDC A,R2", 1, 12, OpAdd, 0, 0x03B},  // 3A
    {"ADDC A,R3", 1, 12, OpAdd, 0, 0x03C},  // 3B
    {"ADDC A,R4", 1, 12, OpAdd, 0, 0x03D},  // 3C
    {"ADDC A,R5", 1, 12, OpAdd, 0, 0x03E},  // 3D
    {"ADDC A,R6", 1, 12, OpAdd, 0, 0x03F},  // 3E
    {"ADDC A,R7", 1, 12, OpAdd, 0, 0x040},  // 3F
    {"JC rel", 2, 24, OpShortJump, 0, 0x041},  // 40
    {"AJMP", 2, 24, OpAjmp, 0, 0x042},  // 41
    {"ORL direct,A", 2, 12, OpLogic, 0, 0x043},  // 42
    {"ORL direct,#data", 3, 24, OpLogic, 0, 0x044},  // 43
    {"ORL A,#data", 2, 12, OpLogic, 0, 0x045},  // 44
    {"ORL A,direct", 2, 12, OpLogic, 0, 0x046},  // 45
    {"ORL A,@R0", 1, 12, OpLogic, 0, 0x047},  // 46
    {"ORL A,@R1", 1, 12, OpLogic, 0, 0x048},  // 47
    {"ORL A,R0", 1, 12, OpLogic, 0, 0x049},  // 48
    {"ORL A,R1", 1, 12, OpLogic, 0, 0x04A},  // 49
    {"ORL A,R2", 1, 12, OpLogic, 0, 0x04B},  // 4A
    {"ORL A,R3", 1, 12, OpLogic, 0, 0x04C},  // 4B
    {"ORL A,R4", 1, 12, OpLogic, 0, 0x04D},  // 4C
    {"ORL A,R5", 1, 12, OpLogic, 0, 0x04E},  // 4D
    {"ORL A,R6", 1, 12, OpLogic, 0, 0x04F},  // 4E
    {"ORL A,R7", 1, 12, OpLogic, 0, 0x050},  // 4F
    {"JNC rel", 2, 24, OpShortJump, 0, 0x051},  // 50
    {"ACALL", 2, 24, OpAcall, 0, 0x052},  // 51
    {"ANL direct,A", 2, 12, OpLogic, 0, 0x053},  // 52
    {"ANL direct,#data", 3, 24, OpLogic, 0, 0x054},  // 53
    {"ANL A,#data", 2, 12, OpLogic, 0, 0x055},  // 54
    {"ANL A,direct", 2, 12, OpLogic, 0, 0x056},  // 55
    {"ANL A,@R0", 1, 12, OpLogic, 0, 0x057},  // 56
    {"ANL A,@R1", 1, 12, OpLogic, 0, 0x058},  // 57
    {"ANL A,R0", 1, 12, OpLogic, 0, 0x059},  // 58
    {"ANL A,R1", 1, 12, OpLogic, 0, 0x05A},  // 59
    {"ANL A,R2", 1, 12, OpLogic, 0, 0x05B},  // 5A
    {"ANL A,R3", 1, 12, OpLogic, 0, 0x05C},  // 5B
    {"ANL A,R4", 1, 12, OpLogic, 0, 0x05D},  // 5C
    {"ANL A,R5", 1, 12, OpLogic, 0, 0x05E},  // 5D
    {"ANL A,R6", 1, 12, OpLogic, 0, 0x05F},  // 5E
    {"ANL A,R7", 1, 12, OpLogic, 0, 0x060},  // 5F
    {"JZ rel", 2, 24, OpShortJump, 0, 0x061},  // 60
    {"AJMP", 2, 24, OpAjmp, 0, 0x062},  // 61
    {"XRL direct,A", 2, 12, OpLogic, 0, 0x063},  // 62
    {"XRL direct,#data", 3, 24, OpLogic, 0, 0x064},  // 63
    {"XRL A,#data", 2, 12, OpLogic, 0, 0x065},  // 64
    {"XRL A,direct", 2, 12, OpLogic, 0, 0x066},  // 65
    {"XRL A,@R0", 1, 12, OpLogic, 0, 0x067},  // 66
    {"XRL A,@R1", 1, 12, OpLogic, 0, 0x068},  // 67
    {"XRL A,R0", 1, 12, OpLogic, 0, 0x069},  // 68
    {"XRL A,R1", 1, 12, OpLogic, 0, 0x06A},  // 69
    {"XRL A,R2", 1, 12, OpLogic, 0, 0x06B},  // 6A
    {"XRL A,R3", 1, 12, OpLogic, 0, 0x06C},  // 6B
    {"XRL A,R4", 1, 12, OpLogic, 0, 0x06D},  // 6C
    {"XRL A,R5", 1, 12, OpLogic, 0, 0x06E},  // 6D
    {"XRL A,R6", 1, 12, OpLogic, 0, 0x06F},  // 6E
    {"XRL A,R7", 1, 12, OpLogic, 0, 0x070},  // 6F
    {"JNZ rel", 2, 24, OpShortJump, 0, 0x071},  // 70
    {"ACALL", 2, 24, OpAcall, 0, 0x072},  // 71
    {"ORL C,bit", 2, 24, OpCarryLogic, 0, 0x073},  // 72
    {"JMP @A+DPTR", 1, 24, OpJmpIndirect, 0, 0x074},  // 73
    {"MOV A,#data", 2, 12, OpMov, 0, 0x075},  // 74
    {"MOV direct,#data", 3, 24, OpMov, 0, 0x076},  // 75
    {"MOV @R0,#data", 2, 12, OpMov, 0, 0x077},  // 76
    {"MOV @R1,#data", 2, 12, OpMov, 0, 0x078},  // 77
    {"MOV R0,#data", 2, 12, OpMov, 0, 0x079},  // 78
    {"MOV R1,#data", 2, 12, OpMov, 0, 0x07A},  // 79
    {"MOV R2,#data", 2, 12, OpMov, 0, 0x07B},  // 7A
    {"MOV R3,#data", 2, 12, OpMov, 0, 0x07C},  // 7B
    {"MOV R4,#data", 2, 12, OpMov, 0, 0x07D},  // 7C
    {"MOV R5,#data", 2, 12, OpMov, 0, 0x07E},  // 7D
    {"MOV R6,#data", 2, 12, OpMov, 0, 0x07F},  // 7E
    {"MOV R7,#data", 2, 12, OpMov, 0, 0x080},  // 7F
    {"SJMP rel", 2, 24, OpShortJump, 0, 0x081},  // 80
    {"AJMP", 2, 24, OpAjmp, 0, 0x082},  // 81
    {"ANL C,bit", 2, 24, OpCarryLogic, 0, 0x083},  // 82
    {"MOVC A,@A+PC", 1, 24, OpMov, 0, 0x084},  // 83
    {"DIV AB", 1, 48, OpDiv, 0, 0x085},  // 84
    {"MOV direct,direct", 3, 24, OpMov, 0, 0x086},  // 85
    {"MOV direct,@R0", 2, 24, OpMov, 0, 0x087},  // 86
    {"MOV direct,@R1", 2, 24, OpMov, 0, 0x088},  // 87
    {"MOV direct,R0", 2, 24, OpMov, 0, 0x089},  // 88
    {"MOV direct,R1", 2, 24, OpMov, 0, 0x08A},  // 89
    {"MOV direct,R2", 2, 24, OpMov, 0, 0x08B},  // 8A
    {"MOV direct,R3", 2, 24, OpMov, 0, 0x08C},  // 8B
    {"MOV direct,R4", 2, 24, OpMov, 0, 0x08D},  // 8C
    {"MOV direct,R5", 2, 24, OpMov, 0, 0x08E},  // 8D
    {"MOV direct,R6", 2, 24, OpMov, 0, 0x08F},  // 8E
    {"MOV direct,R7", 2, 24, OpMov, 0, 0x090},  // 8F
    {"MOV DPTR,#data16", 3, 24, OpMov, 0, 0x091},  // 90
    {"ACALL", 2, 24, OpAcall, 0, 0x092},  // 91
    {"MOV bit,C", 2, 24, OpMov, 0, 0x093},  // 92
    {"MOVC A,@A+DPTR", 1, 24, OpMov, 0, 0x094},  // 93
    {"SUBB A,#data", 2, 12, OpSubb, 0, 0x095},  // 94
    {"SUBB A,direct", 2, 12, OpSubb, 0, 0x096},  // 95
    {"SUBB A,@R0", 1, 12, OpSubb, 0, 0x097},  // 96
    {"SUBB A,@R1", 1, 12, OpSubb, 0, 0x098},  // 97
    {"SUBB A,R0", 1, 12, OpSubb, 0, 0x099},  // 98
    {"SUBB A,R1", 1, 12, OpSubb, 0, 0x09A},  // 99
    {"SUBB A,R2", 1, 12, OpSubb, 0, 0x09B},  // 9A
    {"SUBB A,R3", 1, 12, OpSubb, 0, 0x09C},  // 9B
    {"SUBB A,R4", 1, 12, OpSubb, 0, 0x09D},  // 9C
    {"SUBB A,R5", 1, 12, OpSubb, 0, 0x09E},  // 9D
    {"SUBB A,R6", 1, 12, OpSubb, 0, 0x09F},  // 9E
    {"SUBB A,R7", 1, 12, OpSubb, 0, 0x0A0},  // 9F
    {"ORL C,/bit", 2, 24, OpCarryLogic, 0, 0x0A1},  // A0
    {"AJMP", 2, 24, OpAjmp, 0, 0x0A2},  // A1
    {"MOV C,bit", 2, 12, OpMov, 0, 0x0A3},  // A2
    {"INC DPTR", 1, 24, OpIncDptr, 0, 0x0A4},  // A3
    {"MUL AB", 1, 48, OpMul, 0, 0x0A5},  // A4
    {" ", 1, 12, OpReserved, 0, 0x0A6},  // A5
    {"MOV @R0,direct", 2, 24, OpMov, 0, 0x0A7},  // A6
    {"MOV @R1,direct", 2, 24, OpMov, 0, 0x0A8},  // A7
    {"MOV R0,direct", 2, 24, OpMov, 0, 0x0A9},  // A8
    {"MOV R1,direct", 2, 24, OpMov, 0, 0x0AA},  // A9
    {"MOV R2,direct", 2, 24, OpMov, 0, 0x0AB},  // AA
    {"MOV R3,direct", 2, 24, OpMov, 0, 0x0AC},  // AB
    {"MOV R4,direct", 2, 24, OpMov, 0, 0x0AD},  // AC
    {"MOV R5,direct", 2, 24, OpMov, 0, 0x0AE},  // AD
    {"MOV R6,direct", 2, 24, OpMov, 0, 0x0AF},  // AE
    {"MOV R7,direct", 2, 24, OpMov, 0, 0x0B0},  // AF
    {"ANL C,/bit", 2, 24, OpCarryLogic, 0, 0x0B1},  // B0
    {"ACALL", 2, 24, OpAcall, 0, 0x0B2},  // B1
    {"CPL bit", 2, 12, OpBitChange, 0, 0x0B3},  // B2
    {"CPL C", 1, 12, OpBitChange, 0, 0x0B4},  // B3
    {"CJNE A,#data,rel", 3, 24, OpCjne, 0, 0x0B5},  // B4
    {"CJNE A,direct,rel", 3, 24, OpCjne, 0, 0x0B6},  // B5
    {"CJNE @R0,#data,rel", 3, 24, OpCjne, 0, 0x0B7},  // B6
    {"CJNE @R1,#data,rel", 3, 24, OpCjne, 0, 0x0B8},  // B7
    {"CJNE R0,#data,rel", 3, 24, OpCjne, 0, 0x0B9},  // B8
    {"CJNE R1,#data,rel", 3, 24, OpCjne, 0, 0x0BA},  // B9
    {"CJNE R2,#data,rel", 3, 24, OpCjne, 0, 0x0BB},  // BA
    {"CJNE R3,#data,rel", 3, 24, OpCjne, 0, 0x0BC},  // BB
    {"CJNE R4,#data,rel", 3, 24, OpCjne, 0, 0x0BD},  // BC
    {"CJNE R5,#data,rel", 3, 24, OpCjne, 0, 0x0BE},  // BD
    {"CJNE R6,#data,rel", 3, 24, OpCjne, 0, 0x0BF},  // BE
    {"CJNE R7,#data,rel", 3, 24, OpCjne, 0, 0x0C0},  // BF
    {"PUSH direct", 2, 24, OpPush, 0, 0x0C1},  // C0
    {"AJMP", 2, 24, OpAjmp, 0, 0x0C2},  // C1
    {"CLR bit", 2, 12, OpBitChange, 0, 0x0C3},  // C2
    {"CLR C", 1, 12, OpBitChange, 0, 0x0C4},  // C3
    {"SWAP A", 1, 12, OpAccUnary, 0, 0x0C5},  // C4
    {"XCH A,direct", 2, 12, OpXch, 0, 0x0C6},  // C5
    {"XCH A,@R0", 1, 12, OpXch, 0, 0x0C7},  // C6
    {"XCH A,@R1", 1, 12, OpXch, 0, 0x0C8},  // C7
    {"XCH A,R0", 1, 12, OpXch, 0, 0x0C9},  // C8
    {"XCH A,R1", 1, 12, OpXch, 0, 0x0CA},  // C9
    {"XCH A,R2", 1, 12, OpXch, 0, 0x0CB},  // CA
    {"XCH A,R3", 1, 12, OpXch, 0, 0x0CC},  // CB
    {"XCH A,R4", 1, 12, OpXch, 0, 0x0CD},  // CC
    {"XCH A,R5", 1, 12, OpXch, 0, 0x0CE},  // CD
    {"XCH A,R6", 1, 12, OpXch, 0, 0x0CF},  // CE
    {"XCH A,R7", 1, 12, OpXch, 0, 0x0D0},  // CF
    {"POP direct", 2, 24, OpPop, 0, 0x0D1},  // D0
    {"ACALL", 2, 24, OpAcall, 0, 0x0D2},  // D1
    {"SETB bit", 2, 12, OpBitChange, 0, 0x0D3},  // D2
    {"SETB C", 1, 12, OpBitChange, 0, 0x0D4},  // D3
    {"DA A", 1, 12, OpDa, 0, 0x0D5},  // D4
    {"DJNZ direct,rel", 3, 24, OpDjnz, 0, 0x0D6},  // D5
    {"XCHD A,@R0", 1, 12, OpXchd, 0, 0x0D7},  // D6
    {"XCHD A,@R1", 1, 12, OpXchd, 0, 0x0D8},  // D7
    {"DJNZ R0,rel", 2, 24, OpDjnz, 0, 0x0D9},  // D8
    {"DJNZ R1,rel", 2, 24, OpDjnz, 0, 0x0DA},  // D9
    {"DJNZ R2,rel", 2, 24, OpDjnz, 0, 0x0DB},  // DA
    {"DJNZ R3,rel", 2, 24, OpDjnz, 0, 0x0DC},  // DB
    {"DJNZ R4,rel", 2, 24, OpDjnz, 0, 0x0DD},  // DC
    {"DJNZ R5,rel", 2, 24, OpDjnz, 0, 0x0DE},  // DD
    {"DJNZ R6,rel", 2, 24, OpDjnz, 0, 0x0DF},  // DE
    {"DJNZ R7,rel", 2, 24, OpDjnz, 0, 0x0E0},  // DF
    {"MOVX A,@DPTR", 1, 24, OpMov, 0, 0x0E1},  // E0
    {"AJMP", 2, 24, OpAjmp, 0, 0x0E2},  // E1
    {"MOVX A,@R0", 1, 24, OpMov, 0, 0x0E3},  // E2
    {"MOVX A,@R1", 1, 24, OpMov, 0, 0x0E4},  // E3
    {"CLR A", 1, 12, OpAccUnary, 0, 0x0E5},  // E4
    {"MOV A,direct", 2, 12, OpMov, 0, 0x0E6},  // E5
    {"MOV A,@R0", 1, 12, OpMov, 0, 0x0E7},  // E6
    {"MOV A,@R1", 1, 12, OpMov, 0, 0x0E8},  // E7
    {"MOV A,R0", 1, 12, OpMov, 0, 0x0E9},  // E8
    {"MOV A,R1", 1, 12, OpMov, 0, 0x0EA},  // E9
    {"MOV A,R2", 1, 12, OpMov, 0, 0x0EB},  // EA
    {"MOV A,R3", 1, 12, OpMov, 0, 0x0EC},  // EB
    {"MOV A,R4", 1, 12, OpMov, 0, 0x0ED},  // EC
    {"MOV A,R5", 1, 12, OpMov, 0, 0x0EE},  // ED
    {"MOV A,R6", 1, 12, OpMov, 0, 0x0EF},  // EE
    {"MOV A,R7", 1, 12, OpMov, 0, 0x0F0},  // EF
    {"MOVX @DPTR,A", 1, 24, OpMov, 0, 0x0F1},  // F0
    {"ACALL", 2, 24, OpAcall, 0, 0x0F2},  // F1
    {"MOVX @R0,A", 1, 24, OpMov, 0, 0x0F3},  // F2
    {"MOVX @R1,A", 1, 24, OpMov, 0, 0x0F4},  // F3
    {"CPL A", 1, 12, OpAccUnary, 0, 0x0F5},  // F4
    {"MOV direct,A", 2, 12, OpMov, 0, 0x0F6},  // F5
    {"MOV @R0,A", 1, 12, OpMov, 0, 0x0F7},  // F6
    {"MOV @R1,A", 1, 12, OpMov, 0, 0x0F8},  // F7
    {"MOV R0,A", 1, 12, OpMov, 0, 0x0F9},  // F8
    {"MOV R1,A", 1, 12, OpMov, 0, 0x0FA},  // F9
    {"MOV R2,A", 1, 12, OpMov, 0, 0x0FB},  // FA
    {"MOV R3,A", 1, 12, OpMov, 0, 0x0FC},  // FB
    {"MOV R4,A", 1, 12, OpMov, 0, 0x0FD},  // FC
    {"MOV R5,A", 1, 12, OpMov, 0, 0x0FE},  // FD
    {"MOV R6,A", 1, 12, OpMov, 0, 0x0FF},  // FE
    {"MOV R7,A", 1, 12, OpMov, 0, 0x100},  // FF
}};

// Runs at compile time over every row. Row n must carry n + 1 in its last field. A row that is
// inserted, dropped or swapped would shift every later opcode onto the wrong handler, and this
// check catches it before the program builds.
constexpr bool IndexesMatchOpcodes() {
  // kInitialTable.size() is 256, so the loop covers every opcode byte from 0x00 to 0xFF.
  for (unsigned op = 0; op < kInitialTable.size(); ++op) {
    // The stored index is one-based: row 0x00 holds 0x001 and row 0xFF holds 0x100. Only this
    // column is checked, and nothing here compares lengths, clocks or handlers with the opcodes.
    // The length column does not move PC. Each handler advances by its own count, such as
    // Advance(m, 3) for MOV direct,#data, and row 0xA5 lists length 1 while stepping it leaves PC
    // unchanged. A length changed here must therefore be matched in the handler.
    if (kInitialTable[op].index != op + 1) return false;
  }
  // Reached only when all 256 rows matched.
  return true;
}
// A false result fails the static_assert and stops compilation of this file, so a misordered table
// can never run.
static_assert(IndexesMatchOpcodes());

}  // namespace

// Returns the constexpr table, which has static storage and lives for the whole program.
// SimMachine's constructor copies it into OpcodeTable, and Execute increments executions in that
// copy. The table here is const and is never counted in, so each machine counts in its own copy
// and a new machine starts with the counts this table holds.
const std::array<OpcodeEntry, 256>& InitialOpcodeTable() { return kInitialTable; }
