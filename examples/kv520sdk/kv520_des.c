/* Card-OS DES calls: _des_encrypt, _des_decrypt, _tdes_encrypt, _tdes_decrypt.
 * Slots: 0-2 key pointer, 3 length, 4-6 data pointer. The calling sequence is described
 * in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* The function is naked: SDCC emits no prologue or epilogue, so the asm block must return by
   itself; the (void) casts only silence unused-parameter warnings. */
BYTE _des_encrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data) __naked
{
  (void)key;
  (void)length;
  (void)data;
  /* The key pointer arrives in DPL, DPH and B, while R0 and R1 point at the length and data
     parameters in internal memory; the slot filler stores all three, then the card OS runs, and
     its status in R7 goes to DPL, SDCC's BYTE return register. */
  __asm
    mov   r0, #__des_encrypt_PARM_2
    mov   r1, #__des_encrypt_PARM_3
    lcall __kv_slots_p_byte_p
    lcall 0xFF30
    mov   dpl, r7
    ret
  __endasm;
}

BYTE _des_decrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data) __naked
{
  (void)key;
  (void)length;
  (void)data;
  /* Same sequence as _des_encrypt; only the card-OS entry address differs. */
  __asm
    mov   r0, #__des_decrypt_PARM_2
    mov   r1, #__des_decrypt_PARM_3
    lcall __kv_slots_p_byte_p
    lcall 0xFF31
    mov   dpl, r7
    ret
  __endasm;
}

BYTE _tdes_encrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data) __naked
{
  (void)key;
  (void)length;
  (void)data;
  /* Same sequence; triple DES uses all 16 key bytes. */
  __asm
    mov   r0, #__tdes_encrypt_PARM_2
    mov   r1, #__tdes_encrypt_PARM_3
    lcall __kv_slots_p_byte_p
    lcall 0xFF32
    mov   dpl, r7
    ret
  __endasm;
}

BYTE _tdes_decrypt(const void *key, BYTE KV_PARM length, void * KV_PARM data) __naked
{
  (void)key;
  (void)length;
  (void)data;
  /* Same sequence as the other three calls, with its own entry address. */
  __asm
    mov   r0, #__tdes_decrypt_PARM_2
    mov   r1, #__tdes_decrypt_PARM_3
    lcall __kv_slots_p_byte_p
    lcall 0xFF33
    mov   dpl, r7
    ret
  __endasm;
}
