/* Card-OS double calls. Slots: 0-2 result pointer, 3-5 pointer to the first operand (x),
 * 6-8 pointer to the second operand or to the second result, or 6-7 the ldexp exponent;
 * _dcmp: 0-2 and 3-5 the operands. The calling sequence is described in
 * kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* Three pointers: _dadd ... _dpow, _dmodf, _dfrexp. */
#define KV_DOUBLE_CALL3(name, type1, type3, address)                                      \
  BYTE name(type1 *result, const KV_DOUBLE * KV_PARM x, type3 * KV_PARM third) __naked  \
  {                                                                                     \
    (void)result;                                                                       \
    (void)x;                                                                            \
    (void)third;                                                                        \
    __asm__("\tmov r0, #_" #name "_PARM_2\n\tmov r1, #_" #name "_PARM_3\n"              \
            "\tlcall __kv_slots_p_p_p\n\tlcall " #address "\n\tmov dpl, r7\n\tret\n"); \
  }

/* Two pointers: the functions of one argument and _dcmp. */
#define KV_DOUBLE_CALL2(name, type1, address)                                             \
  BYTE name(type1 *result, const KV_DOUBLE * KV_PARM x) __naked                         \
  {                                                                                     \
    (void)result;                                                                       \
    (void)x;                                                                            \
    __asm__("\tmov r0, #_" #name "_PARM_2\n"                                            \
            "\tlcall __kv_slots_p_p\n\tlcall " #address "\n\tmov dpl, r7\n\tret\n");    \
  }

KV_DOUBLE_CALL3(_dadd, KV_DOUBLE, const KV_DOUBLE, 0xFF50)
KV_DOUBLE_CALL3(_dsub, KV_DOUBLE, const KV_DOUBLE, 0xFF51)
KV_DOUBLE_CALL3(_dmul, KV_DOUBLE, const KV_DOUBLE, 0xFF52)
KV_DOUBLE_CALL3(_ddiv, KV_DOUBLE, const KV_DOUBLE, 0xFF53)
KV_DOUBLE_CALL3(_datan2, KV_DOUBLE, const KV_DOUBLE, 0xFF54)
KV_DOUBLE_CALL3(_dfmod, KV_DOUBLE, const KV_DOUBLE, 0xFF55)
KV_DOUBLE_CALL3(_dpow, KV_DOUBLE, const KV_DOUBLE, 0xFF56)
KV_DOUBLE_CALL3(_dmodf, KV_DOUBLE, KV_DOUBLE, 0xFF57)
KV_DOUBLE_CALL3(_dfrexp, KV_DOUBLE, BYTE, 0xFF58)

/* slots 0-2 result, 3-5 x, 6-7 exponent */
BYTE _dldexp(KV_DOUBLE *result, const KV_DOUBLE * KV_PARM x, int KV_PARM exponent) __naked
{
  (void)result;
  (void)x;
  (void)exponent;
  __asm
    mov   r0, #__dldexp_PARM_2
    mov   r1, #__dldexp_PARM_3
    lcall __kv_slots_p_p_word
    lcall 0xFF59
    mov   dpl, r7
    ret
  __endasm;
}

KV_DOUBLE_CALL2(_dsin, KV_DOUBLE, 0xFF70)
KV_DOUBLE_CALL2(_dcos, KV_DOUBLE, 0xFF71)
KV_DOUBLE_CALL2(_dtan, KV_DOUBLE, 0xFF72)
KV_DOUBLE_CALL2(_dasin, KV_DOUBLE, 0xFF73)
KV_DOUBLE_CALL2(_dacos, KV_DOUBLE, 0xFF74)
KV_DOUBLE_CALL2(_datan, KV_DOUBLE, 0xFF75)
KV_DOUBLE_CALL2(_dsinh, KV_DOUBLE, 0xFF76)
KV_DOUBLE_CALL2(_dcosh, KV_DOUBLE, 0xFF77)
KV_DOUBLE_CALL2(_dtanh, KV_DOUBLE, 0xFF78)
KV_DOUBLE_CALL2(_dceil, KV_DOUBLE, 0xFF79)
KV_DOUBLE_CALL2(_dfloor, KV_DOUBLE, 0xFF7A)
KV_DOUBLE_CALL2(_dfabs, KV_DOUBLE, 0xFF7B)
KV_DOUBLE_CALL2(_dexp, KV_DOUBLE, 0xFF7C)
KV_DOUBLE_CALL2(_dlog, KV_DOUBLE, 0xFF7D)
KV_DOUBLE_CALL2(_dlog10, KV_DOUBLE, 0xFF7E)
KV_DOUBLE_CALL2(_dsqrt, KV_DOUBLE, 0xFF7F)
KV_DOUBLE_CALL2(_dcmp, const KV_DOUBLE, 0xFF80)
