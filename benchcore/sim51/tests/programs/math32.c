/* 32-bit integer math through the compiler's long routines: products, quotients,
 * remainders, shifts and mixed signed arithmetic. */
#include "program_end.h"

__xdata unsigned long products[16];
__xdata unsigned long quotients[16];
__xdata long signedResults[16];
unsigned long accumulator;

void main(void) {
  unsigned char i;
  unsigned long x = 0x12345678UL;
  long y = -987654321L;

  accumulator = 0;
  for (i = 0; i < 16; i++) {
    x = x * 1103515245UL + 12345UL;
    products[i] = (x >> 7) * (unsigned long)(i + 3);
    quotients[i] = x / (unsigned long)(i * 1000UL + 7UL) + x % 65521UL;
    y = y / 3 - (long)i * 77777L;
    signedResults[i] = (y << (i & 7)) ^ (y >> 3) + y % 1000L;
    accumulator += products[i] ^ quotients[i];
  }
  PROGRAM_END();
}
