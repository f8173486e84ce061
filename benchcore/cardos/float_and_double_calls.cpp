// The card-OS float and double calls: doubles through generic pointers with the result
// written to 8051 memory, floats by value in the slots with the result in R4-R7 (R4 the
// most significant byte), comparisons in R7, and the conversions. None of them prints.
#include <array>

#include "cardos/card_os.h"
#include "cardos/target_memory.h"
#include "cardos_crypto/floating_point_calls.h"

using KV520::VFS_OK;
using KV520::VfsResult;

namespace {

CardOsOutcome Status(VfsResult status) { return CardOsOutcome::Status(status); }

VfsResult Combined(VfsResult first, VfsResult second) { return first != VFS_OK ? first : second; }

// A number of N bytes through the generic pointer in slots `slot` to `slot` + 2.
template <size_t N>
VfsResult ReadNumber(const SimMachine& m, unsigned slot, std::array<uint8_t, N>& value) {
  return ReadTargetMemory(m, value.data(), SlotPointer(m, slot), N);
}

template <size_t N>
VfsResult WriteNumber(SimMachine& m, unsigned slot, const std::array<uint8_t, N>& value) {
  return WriteTargetMemory(m, value.data(), SlotPointer(m, slot), N);
}

// N bytes passed by value from slot `slot` on, most significant first.
template <size_t N>
std::array<uint8_t, N> SlotNumber(const SimMachine& m, unsigned slot) {
  std::array<uint8_t, N> value{};
  for (size_t i = 0; i < N; ++i) value[i] = SlotByte(m, slot + static_cast<unsigned>(i));
  return value;
}

void SetFloatResult(SimMachine& m, const TargetFloat& value) {
  RegisterRecord& registers = m.Registers();
  for (size_t i = 0; i < value.size(); ++i) registers.R[4 + i] = value[i];
}

// ---- Doubles: 0-2 result pointer; 3-5 pointer to the first operand; 6-8 pointer to the
// second operand or to the second result ----

// _dadd ... _dpow: the result only when the operation succeeds (a division refused under
// unmasked floating-point exceptions answers 2 and writes nothing).
CardOsOutcome DoubleBinary(CCardOs& os, const CardOsCall& call) {
  SimMachine& m = os.Machine();
  TargetDouble a{}, b{}, result{};
  const VfsResult read = Combined(ReadNumber(m, 3, a), ReadNumber(m, 6, b));
  if (read != VFS_OK) return Status(read);
  const VfsResult done = DoubleBinaryCall(call.address, a, b, result);
  if (done != VFS_OK) return Status(done);
  return Status(WriteNumber(m, 0, result));
}

// _dsin ... _dsqrt.
CardOsOutcome DoubleUnary(CCardOs& os, const CardOsCall& call) {
  SimMachine& m = os.Machine();
  TargetDouble x{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  return Status(WriteNumber(m, 0, DoubleUnaryCall(call.address, x)));
}

// _dmodf and _dfrexp write two results; both writes are made and either refusal counts.
CardOsOutcome DoubleModf(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble x{}, fraction{}, integerPart{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  DoubleModfCall(x, fraction, integerPart);
  const VfsResult first = WriteNumber(m, 0, fraction);
  return Status(Combined(first, WriteNumber(m, 6, integerPart)));
}

CardOsOutcome DoubleFrexp(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble x{}, mantissa{};
  TargetShort exponent{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  DoubleFrexpCall(x, mantissa, exponent);
  const VfsResult first = WriteNumber(m, 0, mantissa);
  return Status(Combined(first, WriteNumber(m, 6, exponent)));
}

// _dldexp: the exponent is a 16-bit signed value in slots 6-7.
CardOsOutcome DoubleLdexp(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble x{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  return Status(WriteNumber(m, 0, DoubleLdexpCall(x, SlotNumber<2>(m, 6))));
}

// _dcmp: 0-2 and 3-5 point to the operands; R7 holds the comparison, or
// kDcmpRefusedPointerR7 when an operand cannot be read.
CardOsOutcome DoubleCompare(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble a{}, b{};
  const VfsResult read = Combined(ReadNumber(m, 0, a), ReadNumber(m, 3, b));
  m.Registers().R[7] = read == VFS_OK ? DoubleCompareCall(a, b) : kDcmpRefusedPointerR7;
  return CardOsOutcome::RegistersSet();
}

// ---- Floats: 0-3 the first operand (or x); 4-7 the second ----

CardOsOutcome FloatBinary(CCardOs& os, const CardOsCall& call) {
  SimMachine& m = os.Machine();
  SetFloatResult(m, FloatBinaryCall(call.address, SlotNumber<4>(m, 0), SlotNumber<4>(m, 4)));
  return CardOsOutcome::RegistersSet();
}

// _fcmp: R7 only; R4-R6 keep their values.
CardOsOutcome FloatCompare(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  m.Registers().R[7] = FloatCompareCall(SlotNumber<4>(m, 0), SlotNumber<4>(m, 4));
  return CardOsOutcome::RegistersSet();
}

CardOsOutcome FloatUnary(CCardOs& os, const CardOsCall& call) {
  SimMachine& m = os.Machine();
  SetFloatResult(m, FloatUnaryCall(call.address, SlotNumber<4>(m, 0)));
  return CardOsOutcome::RegistersSet();
}

// ---- Conversions: 0-2 result pointer; 3-5 pointer to a double, or 3-6 a value ----

CardOsOutcome D2f(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble x{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  return Status(WriteNumber(m, 0, D2fCall(x)));
}

CardOsOutcome F2d(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  return Status(WriteNumber(m, 0, F2dCall(SlotNumber<4>(m, 3))));
}

CardOsOutcome D2l(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  TargetDouble x{};
  const VfsResult read = ReadNumber(m, 3, x);
  if (read != VFS_OK) return Status(read);
  return Status(WriteNumber(m, 0, D2lCall(x)));
}

CardOsOutcome L2d(CCardOs& os, const CardOsCall&) {
  SimMachine& m = os.Machine();
  return Status(WriteNumber(m, 0, L2dCall(SlotNumber<4>(m, 3))));
}

// Names of the binary calls (0xFF50-0xFF56 and 0xFF90-0xFF96) and of the functions of one
// argument (0xFF70-0xFF7F and 0xFFA0-0xFFAF), in address order.
constexpr std::array<const char*, 7> kDoubleBinaryNames = {"_dadd", "_dsub", "_dmul", "_ddiv",
                                                           "_datan2", "_dfmod", "_dpow"};
constexpr std::array<const char*, 7> kFloatBinaryNames = {"_fadd", "_fsub", "_fmul", "_fdiv",
                                                          "_fatan2", "_ffmod", "_fpow"};
constexpr std::array<const char*, 16> kDoubleUnaryNames = {
    "_dsin", "_dcos", "_dtan",  "_dasin", "_dacos", "_datan", "_dsinh", "_dcosh",
    "_dtanh", "_dceil", "_dfloor", "_dfabs", "_dexp", "_dlog", "_dlog10", "_dsqrt"};
constexpr std::array<const char*, 16> kFloatUnaryNames = {
    "_fsin", "_fcos", "_ftan",  "_fasin", "_facos", "_fatan", "_fsinh", "_fcosh",
    "_ftanh", "_fceil", "_ffloor", "_ffabs", "_fexp", "_flog", "_flog10", "_fsqrt"};

template <size_t N>
void RegisterRange(CCardOsCallTable& table, uint16_t first, const std::array<const char*, N>& names,
                   CardOsHandler handler) {
  for (size_t i = 0; i < N; ++i) table.Register({static_cast<uint16_t>(first + i), names[i], nullptr, handler});
}

}  // namespace

void RegisterFloatAndDoubleCalls(CCardOsCallTable& table) {
  RegisterRange(table, 0xFF50, kDoubleBinaryNames, DoubleBinary);
  table.Register({0xFF57, "_dmodf", nullptr, DoubleModf});
  table.Register({0xFF58, "_dfrexp", nullptr, DoubleFrexp});
  table.Register({0xFF59, "_dldexp", nullptr, DoubleLdexp});
  RegisterRange(table, 0xFF70, kDoubleUnaryNames, DoubleUnary);
  table.Register({0xFF80, "_dcmp", nullptr, DoubleCompare});
  RegisterRange(table, 0xFF90, kFloatBinaryNames, FloatBinary);
  table.Register({0xFF97, "_fcmp", nullptr, FloatCompare});
  RegisterRange(table, 0xFFA0, kFloatUnaryNames, FloatUnary);
  table.Register({0xFFC0, "_d2f", nullptr, D2f});
  table.Register({0xFFC1, "_f2d", nullptr, F2d});
  table.Register({0xFFC2, "_d2l", nullptr, D2l});
  table.Register({0xFFC3, "_l2d", nullptr, L2d});
}
