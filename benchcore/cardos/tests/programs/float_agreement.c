/* The same float arithmetic two ways: with SDCC's own software float, and with the card
 * OS's float calls. SDCC's float library takes its second operand from the stack in
 * internal memory, which the card OS's 8051 keeps elsewhere, so the SDCC way runs on a
 * reference 8051 and the card-OS way on the card OS; both write their results to the
 * same place, to be compared byte for byte.
 *
 * With an empty input block the program computes with SDCC's float and stops in the loop
 * at kv_done; with any input it computes with the card-OS calls and calls _exit.
 *
 * results: per operand pair a, b: a + b, a - b, a x b, a / b (floats as SDCC stores
 * them), the comparison of a and b (KV_GREATER, KV_LESS, KV_EQUAL), then fabs, floor and
 * ceil of a. SDCC's floorf and ceilf go through a long and answer +0 where the result is
 * -0, so every a stays below 2^31 in magnitude and outside (-1, 0). */
#include <math.h>

#include "kv520.h"

#define PAIRS 12
#define RESULT_SIZE 29

__code const float operands[PAIRS][2] = {
    {1.5, 2.25},       {3.0, -0.5},      {100.0, 0.125},  {-7.25, 2.0},
    {1.0, 3.0},        {0.1, 0.2},       {12345.678, -0.001}, {3.5, 1.0e10},
    {4096.0, -2.5e-5}, {2.0, 2.0},       {-1.25e3, -0.75}, {65535.5, 0.0625},
};

__xdata __at(0x0400) BYTE results[PAIRS * RESULT_SIZE];

/* One pair's results, in the order of the bytes in `results`. */
typedef struct {
  float sum;
  float difference;
  float product;
  float quotient;
  BYTE order;
  float magnitude;
  float floorValue;
  float ceilValue;
} PairResults;

__xdata PairResults result;

void Keep(BYTE pair)
{
  BYTE i;
  __xdata BYTE *from = (__xdata BYTE *)&result;
  for (i = 0; i < RESULT_SIZE; i++) results[pair * RESULT_SIZE + i] = from[i];
}

void WithSdccFloat(void)
{
  BYTE i;
  for (i = 0; i < PAIRS; i++) {
    float a = operands[i][0];
    float b = operands[i][1];
    result.sum = a + b;
    result.difference = a - b;
    result.product = a * b;
    result.quotient = a / b;
    result.order = a > b ? KV_GREATER : (a < b ? KV_LESS : KV_EQUAL);
    result.magnitude = fabsf(a);
    result.floorValue = floorf(a);
    result.ceilValue = ceilf(a);
    Keep(i);
  }
}

void WithCardOsCalls(void)
{
  BYTE i;
  for (i = 0; i < PAIRS; i++) {
    float a = operands[i][0];
    float b = operands[i][1];
    result.sum = _fadd(a, b);
    result.difference = _fsub(a, b);
    result.product = _fmul(a, b);
    result.quotient = _fdiv(a, b);
    result.order = _fcmp(a, b);
    result.magnitude = _ffabs(a);
    result.floorValue = _ffloor(a);
    result.ceilValue = _fceil(a);
    Keep(i);
  }
}

void main(void)
{
  if (KV_INPUT_LENGTH() != 0) {
    WithCardOsCalls();
    _exit();
  }
  WithSdccFloat();
  __asm
    .globl kv_done
kv_done:
    sjmp  kv_done
  __endasm;
}
