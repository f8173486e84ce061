/* A token program that calls every double call, conversion and float call of the card
 * OS once on fixed operands and leaves the results in XDATA, then exits.
 *
 * doubles: a op b for _dadd ... _dpow (a = 2.5, b = 0.75), the fraction and integer part
 *          of -3.5 (_dmodf), the mantissa of 8 (_dfrexp), ldexp(3, -2), then every
 *          function of x = 0.5 from _dsin to _dsqrt; 8 bytes each, big-endian.
 * exponent: the exponent of _dfrexp (2 bytes, big-endian).
 * order:   _dcmp(a, b), _dcmp(b, a), _dcmp(a, a).
 * converted: _d2f(0.1) (4 bytes), _f2d(0.1f) (8), _d2l(-2.75) (4), _l2d(-100000) (8).
 * floats:  _fatan2, _ffmod, _fpow of 2.5f and 0.75f, then every float function of 0.5f
 *          from _fsin to _fsqrt; as SDCC stores floats.
 * status:  the statuses of the double calls and conversions, in call order. */
#include "kv520.h"

#define FUNCTIONS 16

__xdata __at(0x0400) KV_DOUBLE doubles[7 + 2 + 1 + 1 + FUNCTIONS];
__xdata __at(0x0500) BYTE exponent[2];
__xdata __at(0x0502) BYTE order[3];
__xdata __at(0x0510) KV_FLOAT toFloat;
__xdata __at(0x0514) KV_DOUBLE fromFloat;
__xdata __at(0x051C) KV_LONG toLong;
__xdata __at(0x0520) KV_DOUBLE fromLong;
__xdata __at(0x0540) float floats[3 + FUNCTIONS];
__xdata __at(0x0600) BYTE status[48];

__code const KV_DOUBLE a = {{0x40, 0x04, 0, 0, 0, 0, 0, 0}};                       /* 2.5 */
__code const KV_DOUBLE minusThreePointFive = {{0xC0, 0x0C, 0, 0, 0, 0, 0, 0}};
__code const KV_DOUBLE eight = {{0x40, 0x20, 0, 0, 0, 0, 0, 0}};
__code const KV_DOUBLE three = {{0x40, 0x08, 0, 0, 0, 0, 0, 0}};
__code const KV_DOUBLE half = {{0x3F, 0xE0, 0, 0, 0, 0, 0, 0}};
__code const KV_DOUBLE tenth = {{0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}};
__code const KV_DOUBLE minusTwoPointSevenFive = {{0xC0, 0x06, 0, 0, 0, 0, 0, 0}};
__idata KV_DOUBLE b;  /* 0.75, in internal memory */

/* The float functions take one argument, so SDCC can call them through a table. */
typedef float (*FloatFunction)(float x);
__code const FloatFunction floatFunctions[FUNCTIONS] = {
    _fsin, _fcos, _ftan, _fasin, _facos, _fatan, _fsinh, _fcosh,
    _ftanh, _fceil, _ffloor, _ffabs, _fexp, _flog, _flog10, _fsqrt};

void main(void)
{
  BYTE n = 0;
  BYTE i;

  for (i = 0; i < 8; i++) b.b[i] = 0;
  b.b[0] = 0x3F;
  b.b[1] = 0xE8;

  status[n++] = _dadd(&doubles[0], &a, &b);
  status[n++] = _dsub(&doubles[1], &a, &b);
  status[n++] = _dmul(&doubles[2], &a, &b);
  status[n++] = _ddiv(&doubles[3], &a, &b);
  status[n++] = _datan2(&doubles[4], &a, &b);
  status[n++] = _dfmod(&doubles[5], &a, &b);
  status[n++] = _dpow(&doubles[6], &a, &b);
  status[n++] = _dmodf(&doubles[7], &minusThreePointFive, &doubles[8]);
  status[n++] = _dfrexp(&doubles[9], &eight, exponent);
  status[n++] = _dldexp(&doubles[10], &three, -2);
  status[n++] = _dsin(&doubles[11], &half);
  status[n++] = _dcos(&doubles[12], &half);
  status[n++] = _dtan(&doubles[13], &half);
  status[n++] = _dasin(&doubles[14], &half);
  status[n++] = _dacos(&doubles[15], &half);
  status[n++] = _datan(&doubles[16], &half);
  status[n++] = _dsinh(&doubles[17], &half);
  status[n++] = _dcosh(&doubles[18], &half);
  status[n++] = _dtanh(&doubles[19], &half);
  status[n++] = _dceil(&doubles[20], &half);
  status[n++] = _dfloor(&doubles[21], &half);
  status[n++] = _dfabs(&doubles[22], &half);
  status[n++] = _dexp(&doubles[23], &half);
  status[n++] = _dlog(&doubles[24], &half);
  status[n++] = _dlog10(&doubles[25], &half);
  status[n++] = _dsqrt(&doubles[26], &half);
  order[0] = _dcmp(&a, &b);
  order[1] = _dcmp(&b, &a);
  order[2] = _dcmp(&a, &a);

  status[n++] = _d2f(&toFloat, &tenth);
  status[n++] = _f2d(&fromFloat, 0.1f);
  status[n++] = _d2l(&toLong, &minusTwoPointSevenFive);
  status[n++] = _l2d(&fromLong, -100000);

  floats[0] = _fatan2(2.5f, 0.75f);
  floats[1] = _ffmod(2.5f, 0.75f);
  floats[2] = _fpow(2.5f, 0.75f);
  for (i = 0; i < FUNCTIONS; i++) floats[3 + i] = floatFunctions[i](0.5f);
  _exit();
}
