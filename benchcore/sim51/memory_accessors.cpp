// Byte-range access to the machine's memories for the driver frame and the card-OS
// emulation. A transfer either fits its space whole or is refused whole (see
// sim_machine.h for the results).
#include <cstring>

#include "sim51/sim_machine.h"

namespace {

// 0 when [start, start + count) may be copied in a space of `size` bytes whose last byte
// cannot start a transfer; otherwise the refusal result.
uint32_t CheckRange(uint32_t start, uint32_t count, uint32_t size) {
  if (start > size - 2) return start;
  if (count > size - start) return size;
  return 0;
}

template <size_t N>
uint32_t ReadSpace(const std::array<uint8_t, N>& space, uint32_t size, void* buffer,
                   uint32_t start, uint32_t count) {
  const uint32_t refused = CheckRange(start, count, size);
  if (refused == 0 && count > 0) std::memcpy(buffer, space.data() + start, count);
  return refused;
}

template <size_t N>
uint32_t WriteSpace(std::array<uint8_t, N>& space, uint32_t size, const void* buffer,
                    uint32_t start, uint32_t count) {
  const uint32_t refused = CheckRange(start, count, size);
  if (refused == 0 && count > 0) std::memcpy(space.data() + start, buffer, count);
  return refused;
}

}  // namespace

uint32_t SimMachine::SimReadData(void* buffer, uint32_t start, uint32_t count) const {
  return ReadSpace(DATA, SIM_SPACE_SIZE, buffer, start, count);
}

uint32_t SimMachine::SimWriteData(const void* buffer, uint32_t start, uint32_t count) {
  return WriteSpace(DATA, SIM_SPACE_SIZE, buffer, start, count);
}

// The indirect view: the 256 bytes that @R0/@R1 reach, the SFR bytes included.
uint32_t SimMachine::IdataRead(void* buffer, uint32_t start, uint32_t count) const {
  return ReadSpace(DATA, SIM_IDATA_SIZE, buffer, start, count);
}

uint32_t SimMachine::IdataWrite(const void* buffer, uint32_t start, uint32_t count) {
  return WriteSpace(DATA, SIM_IDATA_SIZE, buffer, start, count);
}

uint32_t SimMachine::SimReadXdata(void* buffer, uint32_t start, uint32_t count) const {
  return ReadSpace(XDATA, SIM_SPACE_SIZE, buffer, start, count);
}

uint32_t SimMachine::SimWriteXdata(const void* buffer, uint32_t start, uint32_t count) {
  return WriteSpace(XDATA, SIM_SPACE_SIZE, buffer, start, count);
}

uint32_t SimMachine::SimReadCode(void* buffer, uint32_t start, uint32_t count) const {
  return ReadSpace(CODE, SIM_SPACE_SIZE, buffer, start, count);
}

uint32_t SimMachine::SimWriteCode(const void* buffer, uint32_t start, uint32_t count) {
  return WriteSpace(CODE, SIM_SPACE_SIZE, buffer, start, count);
}
