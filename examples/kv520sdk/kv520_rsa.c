/* Card-OS RSA calls: _rsa_public_encrypt, _rsa_private_decrypt, _rsa_sign, _rsa_verify
 * (slots 0 mode, 1-2 key file ID, 3-4 length, 5-7 data pointer) and _rsa_gen_key. The
 * calling sequence is described in kv520_exchange.c, the slot fillers in kv520_slots.c. */
#include "kv520.h"

/* Returns the card OS's status byte from R7 in DPL. The key file ID and the length reach slots 1-4
   high byte first, so a length of 0x0080 is stored as 0x00 then 0x80. */
BYTE _rsa_public_encrypt(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data) __naked
{
  (void)mode;
  (void)keyFileId;
  (void)length;
  (void)data;
  /* R2 takes the mode from DPL first, because loading the data pointer into DPL, DPH and B
     overwrites it. R0 and R1 then point _kv_slots_rsa at the little-endian key file ID and length. */
  __asm
    mov   r2, dpl
    mov   dpl, __rsa_public_encrypt_PARM_4
    mov   dph, (__rsa_public_encrypt_PARM_4 + 1)
    mov   b, (__rsa_public_encrypt_PARM_4 + 2)
    mov   r0, #__rsa_public_encrypt_PARM_2
    mov   r1, #__rsa_public_encrypt_PARM_3
    lcall __kv_slots_rsa
    lcall 0xFF37
    mov   dpl, r7
    ret
  __endasm;
}

/* Fills the same slots as _rsa_public_encrypt; only the call address differs. */
BYTE _rsa_private_decrypt(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data) __naked
{
  (void)mode;
  (void)keyFileId;
  (void)length;
  (void)data;
  __asm
    mov   r2, dpl
    mov   dpl, __rsa_private_decrypt_PARM_4
    mov   dph, (__rsa_private_decrypt_PARM_4 + 1)
    mov   b, (__rsa_private_decrypt_PARM_4 + 2)
    mov   r0, #__rsa_private_decrypt_PARM_2
    mov   r1, #__rsa_private_decrypt_PARM_3
    lcall __kv_slots_rsa
    lcall 0xFF38
    mov   dpl, r7
    ret
  __endasm;
}

BYTE _rsa_sign(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, void * KV_PARM data) __naked
{
  (void)mode;
  (void)keyFileId;
  (void)length;
  (void)data;
  __asm
    mov   r2, dpl
    mov   dpl, __rsa_sign_PARM_4
    mov   dph, (__rsa_sign_PARM_4 + 1)
    mov   b, (__rsa_sign_PARM_4 + 2)
    mov   r0, #__rsa_sign_PARM_2
    mov   r1, #__rsa_sign_PARM_3
    lcall __kv_slots_rsa
    lcall 0xFF39
    mov   dpl, r7
    ret
  __endasm;
}

/* Takes its data as const, yet fills the same slots through _kv_slots_rsa. */
BYTE _rsa_verify(BYTE mode, WORD KV_PARM keyFileId, WORD KV_PARM length, const void * KV_PARM data) __naked
{
  (void)mode;
  (void)keyFileId;
  (void)length;
  (void)data;
  __asm
    mov   r2, dpl
    mov   dpl, __rsa_verify_PARM_4
    mov   dph, (__rsa_verify_PARM_4 + 1)
    mov   b, (__rsa_verify_PARM_4 + 2)
    mov   r0, #__rsa_verify_PARM_2
    mov   r1, #__rsa_verify_PARM_3
    lcall __kv_slots_rsa
    lcall 0xFF3A
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-1 public-key file ID, 2-3 private-key file ID, 4-5 bits */
BYTE _rsa_gen_key(WORD publicKeyFileId, WORD KV_PARM privateKeyFileId, WORD KV_PARM bits) __naked
{
  (void)publicKeyFileId;
  (void)privateKeyFileId;
  (void)bits;
  /* With no pointer to convert, it fills its six slots itself. DPL and DPH hold the low and high
     bytes of the public-key file ID and move to R3 and R4 before LCALL 0xFF00. Each ID goes high
     byte first, so 0x1234 stores 0x12 in slot 0 and 0x34 in slot 1. */
  __asm
    mov   r3, dpl
    mov   r4, dph
    lcall 0xFF00
    mov   a, r4
    add   a, #0
    mov   a, r3
    add   a, #1
    mov   a, (__rsa_gen_key_PARM_2 + 1)
    add   a, #2
    mov   a, __rsa_gen_key_PARM_2
    add   a, #3
    mov   a, (__rsa_gen_key_PARM_3 + 1)
    add   a, #4
    mov   a, __rsa_gen_key_PARM_3
    add   a, #5
    lcall 0xFF3B
    mov   dpl, r7
    ret
  __endasm;
}
