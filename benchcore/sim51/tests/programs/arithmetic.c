/* 8- and 16-bit arithmetic, signed and unsigned: sums, differences, products, quotients,
 * remainders, shifts and comparisons, over a sweep of operands. */
#include "program_end.h"

__xdata unsigned char bytes[64];
__xdata unsigned int words[64];
__xdata signed int signedWords[32];
unsigned char checksum;
unsigned int wordSum;

void main(void) {
  unsigned char i;
  unsigned char a = 3;
  unsigned int w = 1000;
  signed char s = -100;

  checksum = 0;
  wordSum = 0;
  for (i = 0; i < 64; i++) {
    a = (unsigned char)(a * 7 + 13);
    bytes[i] = (unsigned char)(a / (i + 1) + a % 7 - (a >> 3) + (i << 2));
    w = w * 3 + a;
    words[i] = (unsigned int)(w / (a | 1)) ^ (w % 251) ^ (w << 1);
    checksum += bytes[i];
    wordSum += words[i];
  }
  for (i = 0; i < 32; i++) {
    s = (signed char)(s + 37);
    signedWords[i] = (signed int)s * (signed int)(i - 16) / 3 - (signed int)s % 5;
    if (signedWords[i] < -200) signedWords[i] = -signedWords[i];
    else if (signedWords[i] > 300) signedWords[i] >>= 2;
  }
  PROGRAM_END();
}
