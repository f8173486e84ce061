/* Dense switch statements that the compiler turns into jump tables (JMP @A+DPTR), driven
 * by a small state machine. */
#include "program_end.h"

__xdata unsigned char trace[64];
unsigned char state;
unsigned int score;

/* Every case yields 0 to 7, so starting from 0 the state never leaves that range. */
static unsigned char next(unsigned char s, unsigned char input) {
  switch (s) {
    case 0: return input & 1 ? 3 : 1;
    case 1: return (unsigned char)(input + 2) & 7;
    case 2: return 5;
    case 3: return input > 100 ? 0 : 6;
    case 4: return (unsigned char)(s + input) & 7;
    case 5: return 2 + (input & 3);
    case 6: return 7;
    case 7: return input & 7;
    default: return 0;
  }
}

/* The second call in main passes input % 12, values 0 to 11, so cases 8 and 9 and the default are
   reached only through it. */
static unsigned int weight(unsigned char s) {
  switch (s) {
    case 0: return 11;
    case 1: return 230;
    case 2: return 3;
    case 3: return 1400;
    case 4: return 57;
    case 5: return 6;
    case 6: return 700;
    case 7: return 89;
    case 8: return 9;
    case 9: return 10;
    default: return 1;
  }
}

void main(void) {
  unsigned char i;
  unsigned char input = 17;

  state = 0;
  score = 0;
  for (i = 0; i < 64; i++) {
    /* The byte wraps modulo 256. The first pass gives 17*5+3 = 88. */
    input = (unsigned char)(input * 5 + 3);
    state = next(state, input);
    /* score accumulates as unsigned int and wraps on overflow. */
    score += weight(state) + weight((unsigned char)(input % 12));
    trace[i] = state;
  }
  PROGRAM_END();
}
