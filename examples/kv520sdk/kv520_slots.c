/* Slot fillers shared by the wrappers of the cryptographic and floating-point calls. Each
 * takes the wrapper's arguments as described below, executes LCALL 0xFF00 and stores the
 * argument bytes into their slots (big-endian; pointers as the card OS's type, address
 * high, address low), then returns to the wrapper, which makes the call itself: the call
 * must be an LCALL of its own address. Called from assembly only.
 *
 * Arguments: "P" is an SDCC generic pointer in DPL, DPH, B (the wrapper's first
 * argument); "@R0" and "@R1" point at a later argument in the wrapper's parameter area
 * (SDCC keeps those little-endian: a pointer as address low, high, tag). Every filler
 * may change A, B, DPL, DPH and R0-R7. */
#include "kv520.h"

/* The generic pointer at @R0 into A (the card OS's type), DPH, DPL. */
void _kv_pointer_at_r0(void) __naked
{
  __asm
    mov   dpl, @r0
    inc   r0
    mov   dph, @r0
    inc   r0
    mov   b, @r0
    ljmp  __kv_pointer_type
  __endasm;
}

/* Slots 0-2: P. */
void _kv_slots_p(void) __naked
{
  __asm
    lcall __kv_pointer_type
    lcall 0xFF00
    add   a, #0
    mov   a, dph
    add   a, #1
    mov   a, dpl
    add   a, #2
    ret
  __endasm;
}

/* Slots 0-2: P; 3: the byte at @R0. */
void _kv_slots_p_byte(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   a, @r0
    mov   r6, a
    lcall 0xFF00
    mov   a, r7
    add   a, #0
    mov   a, dph
    add   a, #1
    mov   a, dpl
    add   a, #2
    mov   a, r6
    add   a, #3
    ret
  __endasm;
}

/* Slots 0-2: P; 3-5: the pointer at @R0. */
void _kv_slots_p_p(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    lcall __kv_pointer_at_r0
    lcall 0xFF00
    add   a, #3
    mov   a, dph
    add   a, #4
    mov   a, dpl
    add   a, #5
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    ret
  __endasm;
}

/* Slots 0-2: P; 3-5: the pointer at @R0; 6-8: the pointer at @R1. */
void _kv_slots_p_p_p(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    lcall __kv_pointer_at_r0
    mov   r4, a
    mov   r3, dph
    mov   r2, dpl
    mov   a, r1
    mov   r0, a
    lcall __kv_pointer_at_r0
    lcall 0xFF00
    add   a, #6
    mov   a, dph
    add   a, #7
    mov   a, dpl
    add   a, #8
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r4
    add   a, #3
    mov   a, r3
    add   a, #4
    mov   a, r2
    add   a, #5
    ret
  __endasm;
}

/* Slots 0-2: P; 3-5: the pointer at @R0; 6: the byte at @R1. */
void _kv_slots_p_p_byte(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r1
    mov   r4, a
    lcall __kv_pointer_at_r0
    lcall 0xFF00
    add   a, #3
    mov   a, dph
    add   a, #4
    mov   a, dpl
    add   a, #5
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r4
    add   a, #6
    ret
  __endasm;
}

/* Slots 0-2: P; 3: the byte at @R0; 4-6: the pointer at @R1. */
void _kv_slots_p_byte_p(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r0
    mov   r4, a
    mov   a, r1
    mov   r0, a
    lcall __kv_pointer_at_r0
    lcall 0xFF00
    add   a, #4
    mov   a, dph
    add   a, #5
    mov   a, dpl
    add   a, #6
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r4
    add   a, #3
    ret
  __endasm;
}

/* Slots 0-2: P; 3-5: the pointer at @R0; 6-7: the 16-bit value at @R1. */
void _kv_slots_p_p_word(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r1
    mov   r3, a
    inc   r1
    mov   a, @r1
    mov   r2, a
    lcall __kv_pointer_at_r0
    lcall 0xFF00
    add   a, #3
    mov   a, dph
    add   a, #4
    mov   a, dpl
    add   a, #5
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r2
    add   a, #6
    mov   a, r3
    add   a, #7
    ret
  __endasm;
}

/* Slots 0-2: P; 3-6: the 32-bit value (a long or a float) at @R0. */
void _kv_slots_p_long(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r0
    mov   r4, a
    inc   r0
    mov   a, @r0
    mov   r3, a
    inc   r0
    mov   a, @r0
    mov   r2, a
    inc   r0
    mov   a, @r0
    mov   r1, a
    lcall 0xFF00
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r1
    add   a, #3
    mov   a, r2
    add   a, #4
    mov   a, r3
    add   a, #5
    mov   a, r4
    add   a, #6
    ret
  __endasm;
}

/* The RSA calls. Slot 0: the mode in R2; 1-2: the 16-bit value at @R0; 3-4: the 16-bit
 * value at @R1; 5-7: P. */
void _kv_slots_rsa(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r0
    mov   r4, a
    inc   r0
    mov   a, @r0
    mov   r3, a
    mov   dpl, @r1
    inc   r1
    mov   dph, @r1
    lcall 0xFF00
    mov   a, r2
    add   a, #0
    mov   a, r3
    add   a, #1
    mov   a, r4
    add   a, #2
    mov   a, dph
    add   a, #3
    mov   a, dpl
    add   a, #4
    mov   a, r7
    add   a, #5
    mov   a, r6
    add   a, #6
    mov   a, r5
    add   a, #7
    ret
  __endasm;
}

/* Slots 0-3: the float in A (most significant byte), B, DPH, DPL, as SDCC passes a
 * wrapper's first float. */
void _kv_slots_float(void) __naked
{
  __asm
    lcall 0xFF00
    add   a, #0
    mov   a, b
    add   a, #1
    mov   a, dph
    add   a, #2
    mov   a, dpl
    add   a, #3
    ret
  __endasm;
}

/* Slots 0-3: the float in A, B, DPH, DPL; 4-7: the float at @R0. */
void _kv_slots_float_float(void) __naked
{
  __asm
    mov   r7, a
    mov   r6, b
    mov   r5, dph
    mov   r4, dpl
    mov   a, @r0
    mov   r3, a
    inc   r0
    mov   a, @r0
    mov   r2, a
    inc   r0
    mov   dpl, @r0
    inc   r0
    mov   dph, @r0
    lcall 0xFF00
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, r4
    add   a, #3
    mov   a, dph
    add   a, #4
    mov   a, dpl
    add   a, #5
    mov   a, r2
    add   a, #6
    mov   a, r3
    add   a, #7
    ret
  __endasm;
}

/* Returns the float that a call left in R4-R7 (R4 most significant) as SDCC returns a
 * float: DPL, DPH, B, A. Wrappers jump here after the call. */
void _kv_float_result(void) __naked
{
  __asm
    mov   dpl, r7
    mov   dph, r6
    mov   b, r5
    mov   a, r4
    ret
  __endasm;
}
