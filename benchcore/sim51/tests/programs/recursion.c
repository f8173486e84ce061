/* Recursion through ordinary (non-reentrant) calls: each function needs only its
 * parameters before the call and the returned value after it, so static locals suffice.
 * Deep call chains exercise LCALL/ACALL and RET. */
#include "program_end.h"

__xdata unsigned char depths[8];
__xdata unsigned int gcds[8];
unsigned char evenCount;

static unsigned char depth(unsigned char n) {
  if (n == 0) return 0;
  return depth(n - 1) + 1;
}

static unsigned int gcd(unsigned int a, unsigned int b) {
  if (b == 0) return a;
  return gcd(b, a % b);
}

static __bit isOdd(unsigned char n);
static __bit isEven(unsigned char n) { return n == 0 ? 1 : isOdd(n - 1); }
static __bit isOdd(unsigned char n) { return n == 0 ? 0 : isEven(n - 1); }

void main(void) {
  unsigned char i;

  evenCount = 0;
  for (i = 0; i < 8; i++) {
    depths[i] = depth((unsigned char)(i * 7 + 3));
    gcds[i] = gcd((unsigned int)(i + 1) * 1071u, 462u + i * 6u);
    if (isEven((unsigned char)(i * 5 + 1))) evenCount++;
  }
  PROGRAM_END();
}
