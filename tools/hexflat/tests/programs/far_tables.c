/* Tables placed far from the code: one at 0x1000 leaves a gap after the program, one
   fills the last 16 bytes of the address space up to 0xFFFF. */
__code __at(0x1000) const unsigned char pattern[2] = {0xA5, 0x5A};
__code __at(0xFFF0) const unsigned char top[16] = {1, 2, 3, 4, 5, 6, 7, 8,
                                                   9, 10, 11, 12, 13, 14, 15, 16};
unsigned char sum;

void main(void) {
  unsigned char i;
  for (i = 0; i < sizeof top; ++i) sum += top[i] ^ pattern[i & 1];
  while (1) {
  }
}
