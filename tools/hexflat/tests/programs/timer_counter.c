/* A timer interrupt counts ticks; the main loop folds a table in code memory into
   the count. Gives interrupt vectors at 0x0003..0x000B and code after them. */
__code const unsigned char weights[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
volatile unsigned char ticks;
unsigned char total;

void timer0(void) __interrupt(1) { ticks++; }

void main(void) {
  unsigned char i;
  for (i = 0; i < sizeof weights; ++i) total += weights[i] + ticks;
  while (1) {
  }
}
