// The card-OS float and double calls on the bytes a token program exchanges: operands
// as the caller read them (doubles through pointers, floats and longs from the slots),
// results as they go to 8051 memory or to R4-R7 (R4 the most significant byte). The
// caller reads the pointers first; a refused read ends the call before any of these
// runs (R7 = 3, or kDcmpRefusedPointerR7 for _dcmp).
#pragma once

#include <cstdint>

#include "cardos_crypto/target_numbers.h"
#include "vfs/vfs_result.h"

// 0xFF50-0xFF56 (_dadd ... _dpow). VFS_E_INVALID_PARAMETER for another address.
KV520::VfsResult DoubleBinaryCall(uint16_t address, const TargetDouble& a, const TargetDouble& b,
                                  TargetDouble& result);
// 0xFF70-0xFF7F (_dsin ... _dsqrt).
TargetDouble DoubleUnaryCall(uint16_t address, const TargetDouble& x);
// 0xFF57 _dmodf: the fraction is the result, the integer part the second output.
void DoubleModfCall(const TargetDouble& x, TargetDouble& fraction, TargetDouble& integerPart);
// 0xFF58 _dfrexp: the mantissa is the result, the exponent (16-bit) the second output.
void DoubleFrexpCall(const TargetDouble& x, TargetDouble& mantissa, TargetShort& exponent);
// 0xFF59 _dldexp: the exponent comes from slots 6-7 (16-bit signed).
TargetDouble DoubleLdexpCall(const TargetDouble& x, const TargetShort& exponent);
// 0xFF80 _dcmp: the value for R7.
uint8_t DoubleCompareCall(const TargetDouble& a, const TargetDouble& b);
// R7 of _dcmp when an operand pointer is refused: the refused-pointer status 3
// (VFS_E_INVALID_ADDRESS), which no comparison gives, so a program can tell it apart.
constexpr uint8_t kDcmpRefusedPointerR7 = KV520::VFS_E_INVALID_ADDRESS;

// 0xFF90-0xFF96 (_fadd ... _fpow): the bytes for R4-R7.
TargetFloat FloatBinaryCall(uint16_t address, const TargetFloat& a, const TargetFloat& b);
// 0xFF97 _fcmp: the value for R7 (R4-R6 unchanged).
uint8_t FloatCompareCall(const TargetFloat& a, const TargetFloat& b);
// 0xFFA0-0xFFAF (_fsin ... _fsqrt): the bytes for R4-R7.
TargetFloat FloatUnaryCall(uint16_t address, const TargetFloat& x);

// 0xFFC0-0xFFC3: the bytes written through the slot 0-2 pointer.
TargetFloat D2fCall(const TargetDouble& x);
TargetDouble F2dCall(const TargetFloat& x);
TargetLong D2lCall(const TargetDouble& x);
TargetDouble L2dCall(const TargetLong& x);
