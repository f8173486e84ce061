/* Card-OS float calls: the operands by value in slots 0-3 and 4-7, the result back from
 * R4-R7 as an SDCC float (_fcmp: the comparison from R7). The calling sequence is
 * described in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

#define KV_FLOAT_CALL2(name, address)                                                 \
  float name(float a, float KV_PARM b) __naked                                      \
  {                                                                                 \
    (void)a;                                                                        \
    (void)b;                                                                        \
    __asm__("\tmov r0, #_" #name "_PARM_2\n\tlcall __kv_slots_float_float\n"        \
            "\tlcall " #address "\n\tljmp __kv_float_result\n");                    \
  }

#define KV_FLOAT_CALL1(name, address)                                                 \
  float name(float x) __naked                                                       \
  {                                                                                 \
    (void)x;                                                                        \
    __asm__("\tlcall __kv_slots_float\n\tlcall " #address "\n\tljmp __kv_float_result\n"); \
  }

KV_FLOAT_CALL2(_fadd, 0xFF90)
KV_FLOAT_CALL2(_fsub, 0xFF91)
KV_FLOAT_CALL2(_fmul, 0xFF92)
KV_FLOAT_CALL2(_fdiv, 0xFF93)
KV_FLOAT_CALL2(_fatan2, 0xFF94)
KV_FLOAT_CALL2(_ffmod, 0xFF95)
KV_FLOAT_CALL2(_fpow, 0xFF96)

/* slots 0-3 a, 4-7 b; the comparison in R7 */
BYTE _fcmp(float a, float KV_PARM b) __naked
{
  (void)a;
  (void)b;
  __asm
    mov   r0, #__fcmp_PARM_2
    lcall __kv_slots_float_float
    lcall 0xFF97
    mov   dpl, r7
    ret
  __endasm;
}

KV_FLOAT_CALL1(_fsin, 0xFFA0)
KV_FLOAT_CALL1(_fcos, 0xFFA1)
KV_FLOAT_CALL1(_ftan, 0xFFA2)
KV_FLOAT_CALL1(_fasin, 0xFFA3)
KV_FLOAT_CALL1(_facos, 0xFFA4)
KV_FLOAT_CALL1(_fatan, 0xFFA5)
KV_FLOAT_CALL1(_fsinh, 0xFFA6)
KV_FLOAT_CALL1(_fcosh, 0xFFA7)
KV_FLOAT_CALL1(_ftanh, 0xFFA8)
KV_FLOAT_CALL1(_fceil, 0xFFA9)
KV_FLOAT_CALL1(_ffloor, 0xFFAA)
KV_FLOAT_CALL1(_ffabs, 0xFFAB)
KV_FLOAT_CALL1(_fexp, 0xFFAC)
KV_FLOAT_CALL1(_flog, 0xFFAD)
KV_FLOAT_CALL1(_flog10, 0xFFAE)
KV_FLOAT_CALL1(_fsqrt, 0xFFAF)
