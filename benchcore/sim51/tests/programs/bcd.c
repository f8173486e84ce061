/* Packed BCD arithmetic with DA A: multi-digit decimal sums and a decimal counter. */
#include "program_end.h"

__xdata unsigned char sums[16];
__xdata unsigned char carries[16];
__xdata unsigned char counter[4];

unsigned char addA;
unsigned char addB;
unsigned char addResult;
unsigned char addCarry;

/* addResult = addA + addB + addCarry in BCD; addCarry receives the decimal carry. */
static void bcdAdd(void) {
  __asm
    mov a,_addCarry
    rrc a
    mov a,_addA
    addc a,_addB
    da a
    mov _addResult,a
    clr a
    rlc a
    mov _addCarry,a
  __endasm;
}

void main(void) {
  unsigned char i;
  unsigned char j;
  unsigned char x = 0x19;
  unsigned char y = 0x83;

  for (i = 0; i < 16; i++) {
    addA = x;
    addB = y;
    addCarry = i & 1;
    bcdAdd();
    sums[i] = addResult;
    carries[i] = addCarry;
    x = addResult;
    y = (unsigned char)((y & 0x0F) < 9 ? y + 1 : (y & 0xF0) + 0x10);
    if (y > 0x99) y = 0x01;
  }
  for (j = 0; j < 4; j++) counter[j] = 0;
  for (i = 0; i < 120; i++) {
    addCarry = 0;
    for (j = 0; j < 4; j++) {
      addA = counter[j];
      addB = j == 0 ? 0x07 : 0x00;
      bcdAdd();
      counter[j] = addResult;
    }
  }
  PROGRAM_END();
}
