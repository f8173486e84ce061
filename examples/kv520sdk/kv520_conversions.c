/* Card-OS conversions: _d2f, _f2d, _d2l, _l2d. Slots: 0-2 result pointer, then 3-5 a
 * pointer to the double or 3-6 the float or long by value. The calling sequence is
 * described in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* From a double through a pointer. */
#define KV_FROM_DOUBLE(name, type, address)                                           \
  BYTE name(type *result, const KV_DOUBLE * KV_PARM x) __naked                      \
  {                                                                                 \
    (void)result;                                                                   \
    (void)x;                                                                        \
    __asm__("\tmov r0, #_" #name "_PARM_2\n"                                        \
            "\tlcall __kv_slots_p_p\n\tlcall " #address "\n\tmov dpl, r7\n\tret\n"); \
  }

/* From a 32-bit value (float or long) passed by value. */
#define KV_TO_DOUBLE(name, type, address)                                             \
  BYTE name(KV_DOUBLE *result, type KV_PARM x) __naked                              \
  {                                                                                 \
    (void)result;                                                                   \
    (void)x;                                                                        \
    __asm__("\tmov r0, #_" #name "_PARM_2\n"                                        \
            "\tlcall __kv_slots_p_long\n\tlcall " #address "\n\tmov dpl, r7\n\tret\n"); \
  }

KV_FROM_DOUBLE(_d2f, KV_FLOAT, 0xFFC0)
KV_TO_DOUBLE(_f2d, float, 0xFFC1)
KV_FROM_DOUBLE(_d2l, KV_LONG, 0xFFC2)
KV_TO_DOUBLE(_l2d, long, 0xFFC3)
