/* Card-OS calls for program control and data exchange: _exit, _get_input, _set_response.
 *
 * Every wrapper follows the card OS's calling sequence: LCALL 0xFF00 opens the call, then
 * each argument byte is loaded into A and stored into its slot with ADD A,#slot (while the
 * call is open ADD A,#n stores rather than adds, so no other ADD A,# may run in between),
 * then LCALL of the call's address runs it and continues after it with the status in R7
 * and A, DPL, DPH and R0 as they were at LCALL 0xFF00. Multi-byte values go into the slots
 * big-endian, generic pointers as type, address high, address low. */
#include "kv520.h"

void _exit(void) __naked
{
  __asm
    lcall 0xFF00
    lcall 0xFF01
09001$:
    sjmp  09001$          ; the run has ended
  __endasm;
}

/* slots 0-2 buffer, 3-4 length */
BYTE _get_input(void *buffer, WORD KV_PARM length) __naked
{
  (void)buffer;
  (void)length;
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    lcall 0xFF00
    mov   a, r7
    add   a, #0
    mov   a, r6
    add   a, #1
    mov   a, r5
    add   a, #2
    mov   a, (__get_input_PARM_2 + 1)
    add   a, #3
    mov   a, __get_input_PARM_2
    add   a, #4
    lcall 0xFF10
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-1 length, 2-4 buffer */
BYTE _set_response(WORD length, const void * KV_PARM buffer) __naked
{
  (void)length;
  (void)buffer;
  __asm
    mov   r3, dpl
    mov   r4, dph
    mov   dpl, __set_response_PARM_2
    mov   dph, (__set_response_PARM_2 + 1)
    mov   b, (__set_response_PARM_2 + 2)
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    lcall 0xFF00
    mov   a, r4
    add   a, #0
    mov   a, r3
    add   a, #1
    mov   a, r7
    add   a, #2
    mov   a, r6
    add   a, #3
    mov   a, r5
    add   a, #4
    lcall 0xFF11
    mov   dpl, r7
    ret
  __endasm;
}
