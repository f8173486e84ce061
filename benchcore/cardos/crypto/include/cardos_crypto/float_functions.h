// The single-precision work of the card-OS float calls. Operands are widened to double,
// computed with the double functions (the C runtime takes and returns doubles) and the
// result rounded to single precision; for +, -, x and / this is exactly the correctly
// rounded single-precision result.
#pragma once

#include <cstdint>

// _fadd, _fsub, _fmul, _fdiv, _fatan2, _ffmod, _fpow (0xFF90-0xFF96), as the double calls
// 0xFF50-0xFF56. Another address, and a _fdiv refused as the double division is, give a
// quiet NaN.
float CallFloatBinary(uint16_t address, float a, float b);

// _fsin ... _fsqrt (0xFFA0-0xFFAF), as the double calls 0xFF70-0xFF7F, except _fceil and
// _ffloor (FloatCeil, FloatFloor) and _ffabs (FloatFabs). Another address: a quiet NaN.
float CallFloatUnary(uint16_t address, float x);

// ceil and floor of x widened to double, as a float.
float FloatCeil(float x);
float FloatFloor(float x);
// _ffabs negates only values below zero: a negative zero (and a NaN) keeps its sign.
float FloatFabs(float x);
