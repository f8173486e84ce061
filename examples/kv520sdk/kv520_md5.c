/* Card-OS MD5 calls: _md5_init, _md5_update, _md5_final. The calling sequence is
 * described in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* slots 0-2 context */
BYTE _md5_init(KV_MD5_CTX *context) __naked
{
  (void)context;
  __asm
    lcall __kv_slots_p
    lcall 0xFF3C
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-2 context, 3-5 data, 6 length */
BYTE _md5_update(KV_MD5_CTX *context, const void * KV_PARM data, BYTE KV_PARM length) __naked
{
  (void)context;
  (void)data;
  (void)length;
  __asm
    mov   r0, #__md5_update_PARM_2
    mov   r1, #__md5_update_PARM_3
    lcall __kv_slots_p_p_byte
    lcall 0xFF3D
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-2 context, 3-5 digest */
BYTE _md5_final(KV_MD5_CTX *context, BYTE * KV_PARM digest) __naked
{
  (void)context;
  (void)digest;
  __asm
    mov   r0, #__md5_final_PARM_2
    lcall __kv_slots_p_p
    lcall 0xFF3E
    mov   dpl, r7
    ret
  __endasm;
}
