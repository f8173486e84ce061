/* File reads and writes through every kind of SDCC pointer: the SDK turns each into the
 * card OS's generic pointer, and the card OS refuses what runs past a space's last byte
 * and program memory as a destination.
 *
 * results[0-9]: the statuses in the order of the calls below; results[10-17]: what the
 * idata and pdata buffers received. File 0001 holds 10 11 ... 1F. */
#include "kv520.h"

__xdata __at(0x0400) BYTE results[32];
__idata BYTE idataBuffer[4];
__pdata BYTE pdataBuffer[4];
__code const BYTE codeBytes[4] = {0xC0, 0xDE, 0xCA, 0xFE};

/* An internal-memory address as a generic pointer. Converted at run time: SDCC 4.2 folds a
 * cast of a constant to a __data pointer into a wrong generic constant. */
void *DataAt(BYTE address)
{
  return (__data BYTE *)address;
}

void main(void)
{
  BYTE h;
  BYTE i;

  results[0] = _open(0x0001, &h);
  results[1] = _read(h, 0, 16, DataAt(0xF0));   /* F0 + 16 reaches 0x100 */
  results[2] = _read(h, 0, 15, DataAt(0xF0));
  results[3] = _read(h, 0, 4, (void *)codeBytes);        /* into program memory */
  results[4] = _read(h, 4, 4, idataBuffer);
  results[5] = _read(h, 8, 4, pdataBuffer);
  results[6] = _read(h, 0, 16, (__xdata BYTE *)0xFFF0);  /* F0 + 16 reaches 0x10000 */
  results[7] = _read(h, 0, 15, (__xdata BYTE *)0xFFF0);
  results[8] = _write(h, 12, 4, codeBytes);               /* from program memory */
  results[9] = _close(h);
  for (i = 0; i < 4; i++) {
    results[10 + i] = idataBuffer[i];
    results[14 + i] = pdataBuffer[i];
  }
  _exit();
}
