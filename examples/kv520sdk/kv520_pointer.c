/* Turns an SDCC generic pointer into the card OS's: a memory type byte and a 16-bit
 * address. Called from the call wrappers only, in assembly:
 *   in:  DPL, DPH = address; B = SDCC's tag (0x00 xdata, 0x40 data/idata, 0x60 pdata, 0x80 code)
 *   out: A = the card OS's type (0x01 xdata, 0x00 data/idata, 0xFE pdata, 0xFF code);
 *        DPL, DPH = the address (the high byte 0 for pdata, which lies in XDATA 0x00xx)
 * Changes only A and DPH. */
#include "kv520.h"

void _kv_pointer_type(void) __naked
{
  __asm
    mov   a, b
    jb    acc.7, 09003$   ; code
    jnb   acc.6, 09002$   ; xdata
    jb    acc.5, 09001$   ; pdata
    clr   a               ; data or idata
    ret
09001$:
    mov   dph, #0
    mov   a, #0xFE
    ret
09002$:
    mov   a, #0x01
    ret
09003$:
    mov   a, #0xFF
    ret
  __endasm;
}
