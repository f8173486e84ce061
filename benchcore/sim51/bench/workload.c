/* Benchmark workload: table-free CRC-32 over a generated buffer, 32-bit products and
 * quotients, and a bubble sort in external data. About 29 million instructions. */
#include "../tests/programs/program_end.h"

#define COUNT 200

__xdata unsigned char buffer[COUNT];
__xdata unsigned long results[4];

static unsigned long crc32(unsigned long crc, unsigned char b) {
  unsigned char k;
  crc ^= b;
  for (k = 0; k < 8; k++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
  return crc;
}

void main(void) {
  unsigned int i;
  unsigned int j;
  unsigned char round;
  unsigned long crc = 0xFFFFFFFFUL;
  unsigned long mix = 1;

  for (round = 0; round < 200; round++) {
    for (i = 0; i < COUNT; i++) buffer[i] = (unsigned char)(i * 31 + round * 7);
    for (i = 0; i < COUNT; i++) crc = crc32(crc, buffer[i]);
    for (i = 0; i < 64; i++) mix = mix * 69069UL + crc / (i + 3);
  }
  for (i = 0; i < COUNT - 1; i++) {
    for (j = 0; j < COUNT - 1 - i; j++) {
      if (buffer[j] > buffer[j + 1]) {
        unsigned char t = buffer[j];
        buffer[j] = buffer[j + 1];
        buffer[j + 1] = t;
      }
    }
  }
  results[0] = crc;
  results[1] = mix;
  PROGRAM_END();
}
