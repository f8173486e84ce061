// Numbers as the card-OS interface holds them in parameter slots, registers and 8051
// memory: big-endian, most significant byte first. Floats and doubles are IEEE 754.
#pragma once

#include <array>
#include <cstdint>

using TargetDouble = std::array<uint8_t, 8>;
using TargetFloat = std::array<uint8_t, 4>;
using TargetLong = std::array<uint8_t, 4>;
using TargetShort = std::array<uint8_t, 2>;

double DoubleFromTarget(const TargetDouble& bytes);
TargetDouble DoubleToTarget(double value);
float FloatFromTarget(const TargetFloat& bytes);
TargetFloat FloatToTarget(float value);
int32_t LongFromTarget(const TargetLong& bytes);
TargetLong LongToTarget(int32_t value);
int16_t ShortFromTarget(const TargetShort& bytes);
TargetShort ShortToTarget(int16_t value);
