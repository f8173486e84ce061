/* Card-OS SHA-1 calls: _sha1_init, _sha1_update, _sha1_final. The calling sequence is
 * described in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* slots 0-2 context */
BYTE _sha1_init(KV_SHA1_CTX *context) __naked
{
  (void)context;
  __asm
    lcall __kv_slots_p
    lcall 0xFF34
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-2 context, 3-5 data, 6 length */
BYTE _sha1_update(KV_SHA1_CTX *context, const void * KV_PARM data, BYTE KV_PARM length) __naked
{
  (void)context;
  (void)data;
  (void)length;
  __asm
    mov   r0, #__sha1_update_PARM_2
    mov   r1, #__sha1_update_PARM_3
    lcall __kv_slots_p_p_byte
    lcall 0xFF35
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-2 context, 3-5 digest */
BYTE _sha1_final(KV_SHA1_CTX *context, BYTE * KV_PARM digest) __naked
{
  (void)context;
  (void)digest;
  __asm
    mov   r0, #__sha1_final_PARM_2
    lcall __kv_slots_p_p
    lcall 0xFF36
    mov   dpl, r7
    ret
  __endasm;
}
