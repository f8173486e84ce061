/* Card-OS file calls: _create, _open, _close, _read, _write, _get_file_info. The calling
 * sequence is described in kv520_exchange.c. */
#include "kv520.h"

/* slots 0-1 file ID, 2-3 size, 4 type, 5 mode, 6-8 handle pointer */
BYTE _create(WORD fileId, WORD KV_PARM size, BYTE KV_PARM fileType, BYTE KV_PARM mode, BYTE * KV_PARM handle) __naked
{
  (void)fileId;
  (void)size;
  (void)fileType;
  (void)mode;
  (void)handle;
  __asm
    mov   r3, dpl
    mov   r4, dph
    mov   dpl, __create_PARM_5
    mov   dph, (__create_PARM_5 + 1)
    mov   b, (__create_PARM_5 + 2)
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    lcall 0xFF00
    mov   a, r4
    add   a, #0
    mov   a, r3
    add   a, #1
    mov   a, (__create_PARM_2 + 1)
    add   a, #2
    mov   a, __create_PARM_2
    add   a, #3
    mov   a, __create_PARM_3
    add   a, #4
    mov   a, __create_PARM_4
    add   a, #5
    mov   a, r7
    add   a, #6
    mov   a, r6
    add   a, #7
    mov   a, r5
    add   a, #8
    lcall 0xFF20
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-1 file ID, 2-4 handle pointer */
BYTE _open(WORD fileId, BYTE * KV_PARM handle) __naked
{
  (void)fileId;
  (void)handle;
  __asm
    mov   r3, dpl
    mov   r4, dph
    mov   dpl, __open_PARM_2
    mov   dph, (__open_PARM_2 + 1)
    mov   b, (__open_PARM_2 + 2)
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
    lcall 0xFF21
    mov   dpl, r7
    ret
  __endasm;
}

/* slot 0 handle */
BYTE _close(BYTE handle) __naked
{
  (void)handle;
  __asm
    mov   a, dpl
    lcall 0xFF00
    add   a, #0
    lcall 0xFF22
    mov   dpl, r7
    ret
  __endasm;
}

/* Slots of _read and _write. Slot 0: the handle in R2; 1-2: the 16-bit offset at @R0
 * (SDCC keeps it low byte first); 3: the length byte at @R1; 4-6: the generic pointer in
 * B, DPH, DPL. */
void _kv_slots_file_io(void) __naked
{
  __asm
    lcall __kv_pointer_type
    mov   r7, a
    mov   r6, dph
    mov   r5, dpl
    mov   a, @r0
    mov   r3, a
    inc   r0
    mov   a, @r0
    mov   r4, a
    mov   a, @r1
    mov   r1, a
    lcall 0xFF00
    mov   a, r2
    add   a, #0
    mov   a, r4
    add   a, #1
    mov   a, r3
    add   a, #2
    mov   a, r1
    add   a, #3
    mov   a, r7
    add   a, #4
    mov   a, r6
    add   a, #5
    mov   a, r5
    add   a, #6
    ret
  __endasm;
}

/* slots 0 handle, 1-2 offset, 3 length, 4-6 buffer */
BYTE _read(BYTE handle, WORD KV_PARM offset, BYTE KV_PARM length, void * KV_PARM buffer) __naked
{
  (void)handle;
  (void)offset;
  (void)length;
  (void)buffer;
  __asm
    mov   r2, dpl
    mov   dpl, __read_PARM_4
    mov   dph, (__read_PARM_4 + 1)
    mov   b, (__read_PARM_4 + 2)
    mov   r0, #__read_PARM_2
    mov   r1, #__read_PARM_3
    lcall __kv_slots_file_io
    lcall 0xFF23
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0 handle, 1-2 offset, 3 length, 4-6 buffer */
BYTE _write(BYTE handle, WORD KV_PARM offset, BYTE KV_PARM length, const void * KV_PARM buffer) __naked
{
  (void)handle;
  (void)offset;
  (void)length;
  (void)buffer;
  __asm
    mov   r2, dpl
    mov   dpl, __write_PARM_4
    mov   dph, (__write_PARM_4 + 1)
    mov   b, (__write_PARM_4 + 2)
    mov   r0, #__write_PARM_2
    mov   r1, #__write_PARM_3
    lcall __kv_slots_file_io
    lcall 0xFF24
    mov   dpl, r7
    ret
  __endasm;
}

/* slots 0-2 record pointer */
BYTE _get_file_info(KV_FILE_INFO *info) __naked
{
  (void)info;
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
    lcall 0xFF25
    mov   dpl, r7
    ret
  __endasm;
}
