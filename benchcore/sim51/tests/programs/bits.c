/* Bit variables, bit-addressable bytes, byte logic and rotates: set, clear, complement,
 * test and combine single bits, and build bytes from them. */
#include "program_end.h"

__bit flagA;
__bit flagB;
__bit flagC;
__data __at(0x2F) unsigned char bitBytes;
__sbit __at(0x78) bit0;  /* bits 0 and 7 of the byte at 0x2F */
__sbit __at(0x7F) bit7;

__xdata unsigned char patterns[32];
__xdata unsigned char rotations[16];
unsigned char bitCount;

static unsigned char rotateLeft(unsigned char v) { return (unsigned char)((v << 1) | (v >> 7)); }
static unsigned char rotateRight(unsigned char v) { return (unsigned char)((v >> 1) | (v << 7)); }

void main(void) {
  unsigned char i;
  unsigned char v = 0x5A;

  bitCount = 0;
  bitBytes = 0x81;
  flagA = 1;
  flagB = 0;
  for (i = 0; i < 32; i++) {
    flagC = flagA ^ flagB;
    flagB = flagA & !flagC;
    flagA = !flagA | (i & 1);
    bit0 = flagC;
    bit7 = !bit7;
    if (flagA) bitCount++;
    if (bit7 && !flagB) bitCount += 2;
    v = (unsigned char)(v ^ (v << 3)) | (i & 0x0C);
    v &= (unsigned char)~(1 << (i & 7));
    patterns[i] = (unsigned char)(v | (flagA ? 0x80 : 0) | (flagC ? 0x01 : 0)) ^ bitBytes;
  }
  v = 0x96;
  for (i = 0; i < 16; i++) {
    v = (i & 1) ? rotateLeft(v) : rotateRight(rotateRight(v));
    rotations[i] = v;
  }
  PROGRAM_END();
}
