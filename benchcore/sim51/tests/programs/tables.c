/* Lookup tables in code memory read with MOVC: a CRC-16 table, a square table and a
 * text, indexed by computed values. */
#include "program_end.h"

__code const unsigned int crcTable[16] = {
  0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
  0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F,
};
__code const unsigned char squares[16] = {
  0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225,
};
__code const char text[] = "The quick brown fox jumps over the lazy dog";

__xdata unsigned char copied[48];
__xdata unsigned char squareSums[16];
unsigned int crc;

void main(void) {
  unsigned char i;
  const char* p;

  crc = 0xFFFF;
  i = 0;
  for (p = text; *p; p++) {
    unsigned char c = (unsigned char)*p;
    crc = (crc >> 4) ^ crcTable[(crc ^ c) & 0x0F];
    crc = (crc >> 4) ^ crcTable[(crc ^ (c >> 4)) & 0x0F];
    copied[i++] = c ^ 0x20;
  }
  for (i = 0; i < 16; i++) {
    squareSums[i] = (unsigned char)(squares[i] + squares[(i * 7) & 0x0F]);
  }
  PROGRAM_END();
}
