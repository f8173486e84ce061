// The host's access to the simulated 8051's memories (AG_MemAcc) and their attributes
// (AG_MemAtt), with the written marks of bytes the host changed.
//
// Every transfer is clipped at the end of its space (256 bytes for DATA/SFR and IDATA,
// 64 KB for XDATA and CODE); the simulator's accessors refuse a transfer that starts at the
// last address of a space. Nothing is read or written outside the simulator's arrays.
#include <algorithm>

#include "frame.h"

namespace benchcore {
namespace {

constexpr uint32_t kPiece = 256;

enum class Space { Data, Idata, Xdata, Code };

Space SpaceKind(uint32_t address) {
  switch (SpaceOf(address)) {
    case 0xF0:
      return Space::Data;
    case 0xF3:
      return Space::Idata;
    case 0x01:
    case 0xFE:
      return Space::Xdata;
    default:
      return Space::Code;
  }
}

// The offset an access uses and the size of its space.
uint32_t SpaceOffset(uint32_t address) {
  switch (SpaceKind(address)) {
    case Space::Data:
    case Space::Idata:
      return address & 0xFF;
    case Space::Xdata:
      return address & 0xFFFFFF;
    case Space::Code:
      break;
  }
  return address & 0xFFFF;
}
uint32_t SpaceEnd(uint32_t address) {
  const Space s = SpaceKind(address);
  return s == Space::Data || s == Space::Idata ? SIM_IDATA_SIZE : SIM_SPACE_SIZE;
}

// The count clipped so that the transfer ends at the end of its space at the latest.
uint32_t ClippedCount(uint32_t address, uint32_t count) {
  const uint32_t offset = SpaceOffset(address);
  const uint32_t end = SpaceEnd(address);
  return offset >= end ? count : std::min(count, end - offset);
}

uint32_t SfrWrite(const uint8_t* data, uint32_t offset, uint32_t length) {
  if (length == 1 && offset == SFR_B) Driver().theRegisters.B = data[0];
  return Driver().machine->SimWriteData(data, offset, length);
}

// One piece (at most 256 bytes, inside its space) between the buffer and the simulator.
uint32_t TransferPiece(bool write, uint32_t address, uint8_t* buffer, uint32_t piece) {
  SimMachine& m = *Driver().machine;
  const uint32_t offset = SpaceOffset(address);
  switch (SpaceKind(address)) {
    case Space::Xdata:
      return write ? m.SimWriteXdata(buffer, offset, piece) : m.SimReadXdata(buffer, offset, piece);
    case Space::Data:
      if (!write) return m.SimReadData(buffer, offset, piece);
      return offset < 0x80 ? m.SimWriteData(buffer, offset, piece) : SfrWrite(buffer, offset, piece);
    case Space::Idata:
      return write ? m.IdataWrite(buffer, offset, piece) : m.IdataRead(buffer, offset, piece);
    case Space::Code:
      break;
  }
  return write ? m.SimWriteCode(buffer, offset, piece) : m.SimReadCode(buffer, offset, piece);
}

// The transfer in pieces, clipped at the end of its space: 0, or the address refused.
uint32_t Transfer(bool write, uint32_t address, uint8_t* buffer, uint32_t count) {
  count = ClippedCount(address, count);
  while (count > 0) {
    const uint32_t piece = std::min(count, kPiece);
    const uint32_t result = TransferPiece(write, address, buffer, piece);
    if (result != 0) return result;
    buffer += piece;
    address += piece;
    count -= piece;
  }
  return 0;
}

uint32_t ReadMemory(uint8_t* buffer, uint32_t address, uint32_t count) { return Transfer(false, address, buffer, count); }

uint32_t WriteMemory(uint32_t address, uint8_t* data, uint32_t count) {
  DriverState& d = Driver();
  const Space space = SpaceKind(address);
  if ((space == Space::Data || space == Space::Idata) && (address & 0xFF) < 0x20) d.theRegistersFromHost = false;
  const uint32_t result = Transfer(true, address, data, count);
  const uint32_t marked = ClippedCount(address, count);
  if (result == 0) {
    d.theAttributeMaps.MarkWritten(address, marked);
  } else {
    d.theAttributeMaps.ClearWrittenMarks(address, marked);
  }
  return result;
}

}  // namespace

void InitMemoryMap() {
  CAttributeMaps& maps = Driver().theAttributeMaps;
  maps.SetAttributeRange(AG_ATTR_READ | AG_ATTR_WRITE, AG_SPACE_DATA, 256);
  maps.SetAttributeRange(AG_ATTR_READ | AG_ATTR_WRITE, AG_SPACE_IDATA | 0x80, 128);
  maps.SetAttributeRange(AG_ATTR_READ | AG_ATTR_WRITE, AG_SPACE_XDATA, 65536);
  maps.SetAttributeRange(AG_ATTR_EXEC | AG_ATTR_READ, AG_SPACE_CODE, 65536);
}

void FreeMemoryMaps() { Driver().theAttributeMaps.FreeMemoryMaps(); }

void ClearAllWrittenMarks() {
  DriverState& d = Driver();
  d.theRegistersFromHost = false;
  d.theAttributeMaps.ClearAllWrittenMarks();
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint16_t AG_MemAcc(uint16_t code, uint8_t* buffer, AgAddress* address, uint32_t count) {
  DriverState& d = Driver();
  if (d.theRunning || d.theShutdown) return AG_MEM_REFUSED;
  const bool read = code == AG_MEM_READ || code == AG_MEM_READ_CODE;
  const bool write = code == AG_MEM_WRITE || code == AG_MEM_WRITE_CODE;
  if (!read && !write) return AG_MEM_UNKNOWN_CODE;
  if (address == nullptr) return read ? AG_MEM_READ_FAILED : AG_MEM_WRITE_FAILED;
  uint32_t where = address->address;
  if (code == AG_MEM_READ_CODE || code == AG_MEM_WRITE_CODE) where |= AG_SPACE_CODE;
  // Without a host window nothing is transferred; saying so beats answering success.
  if (d.theHostWindow == nullptr || (buffer == nullptr && count != 0)) {
    address->errorAddress = where;
    return read ? AG_MEM_READ_FAILED : AG_MEM_WRITE_FAILED;
  }
  const uint32_t refused = read ? ReadMemory(buffer, where, count) : WriteMemory(where, buffer, count);
  address->errorAddress = refused;
  if (refused == 0) return AG_MEM_OK;
  return read ? AG_MEM_READ_FAILED : AG_MEM_WRITE_FAILED;
}

AG_EXPORT uint16_t AG_MemAtt(uint16_t code, uint32_t attribute, AgAddress* range) {
  DriverState& d = Driver();
  if (d.theRunning || d.theShutdown) return AG_MEM_REFUSED;
  if (range == nullptr) return 0;
  if (code == 1) {
    d.theAttributeMaps.SetAttributeRange(static_cast<uint16_t>(attribute), range->address, range->count);
    range->errorAddress = 0;
  } else if (code == 2) {
    range->attribute = d.theAttributeMaps.GetAttributePointer(range->address);
  }
  return 0;
}
