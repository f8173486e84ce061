/* Card-OS call _rand. The calling sequence is described in kv520_exchange.c, the slot
 * fillers in kv520_slots.c. */
#include "kv520.h"

/* slots 0-2 buffer, 3 count */
BYTE _rand(void *buffer, BYTE KV_PARM count) __naked
{
  (void)buffer;
  (void)count;
  __asm
    mov   r0, #__rand_PARM_2
    lcall __kv_slots_p_byte
    lcall 0xFF40
    mov   dpl, r7
    ret
  __endasm;
}
