// The memory attribute maps and the written marks.
#include "memory_maps.h"

#include <algorithm>
#include <new>

namespace benchcore {
namespace {

// The index of a byte's word in its slot: the low byte for DATA, IDATA and paged XDATA,
// the low 16 bits otherwise.
uint32_t MarkIndex(uint32_t address) {
  const uint8_t space = SpaceOf(address);
  // Paged XDATA uses only the low byte, so a write at 0xFE001234 marks word 0x34.
  if (space == 0xF0 || space == 0xF3 || space == 0xFE) return address & 0xFF;
  return address & 0xFFFF;
}

}  // namespace

// XDATA and paged XDATA use slot 256 plus the bank (bits 16-23), so 0x01020010 maps to slot 258.
// DATA below 0x80 and IDATA share kDataSlot, and SFR has its own slot. Every other space uses the
// bank alone.
uint32_t MemoryMapIndex(uint32_t address) {
  const uint8_t space = SpaceOf(address);
  const uint32_t bank = (address >> 16) & 0xFF;
  switch (space) {
    case 0x01:
    case 0xFE:
      return 256 + bank;
    case 0xF0:
      return (address & 0xFF) < 0x80 ? kDataSlot : kSfrSlot;
    case 0xF3:
      return kDataSlot;
    default:
      return bank;
  }
}

uint16_t* CAttributeMaps::GetAttributePointer(uint32_t address) {
  const auto& words = theAttributeMaps[MemoryMapIndex(address)];
  // Answers null for a slot that has no array yet. The index is always the low 16 bits, whatever
  // the space.
  return words ? &(*words)[address & 0xFFFF] : nullptr;
}

void CAttributeMaps::SetMemoryAttributes(uint32_t address, uint16_t attribute, uint32_t count, uint32_t firstIndex) {
  auto& words = theAttributeMaps[MemoryMapIndex(address)];
  if (!words) {
    // A slot's array is allocated, zero-filled, on the first set.
    words.reset(new (std::nothrow) Words{});
    if (!words) return;  // no memory: the slot stays empty and nothing is set
  }
  if (firstIndex >= kMapWords) return;
  // The count is clipped so the loop stops at the end of the map. A firstIndex at or past the end
  // sets nothing.
  const uint32_t end = firstIndex + std::min(count, kMapWords - firstIndex);
  // Each word keeps its kKeptAttributeBits and gains the new attribute.
  for (uint32_t i = firstIndex; i < end; ++i) {
    (*words)[i] = static_cast<uint16_t>(((*words)[i] & kKeptAttributeBits) | attribute);
  }
  if (attribute & 0x8000) marksPresent = true;
}

void CAttributeMaps::SetAttributeRange(uint16_t attribute, uint32_t address, uint32_t count) {
  // Attribute 0 is widened to 7, which is exec, read and write.
  SetMemoryAttributes(address, attribute == 0 ? 7 : attribute, count, address & 0xFFFF);
}

void CAttributeMaps::SetMarks(uint32_t address, uint32_t count, bool written) {
  for (uint32_t n = 0; n < count; ++n) {
    // The space byte stays fixed and the offset wraps within 24 bits, so 0x01FFFFFF plus 1 becomes
    // 0x01000000.
    const uint32_t byteAddress = (address & 0xFF000000u) | ((address + n) & 0x00FFFFFFu);
    auto& words = theAttributeMaps[MemoryMapIndex(byteAddress)];
    // Bytes in slots that were never given attributes are skipped and carry no mark.
    if (!words) continue;
    uint16_t& word = (*words)[MarkIndex(byteAddress)];
    word = written ? static_cast<uint16_t>(word | 0x8000) : static_cast<uint16_t>(word & 0x7FFF);
  }
  // Clearing a range leaves marksPresent set; only ClearAllWrittenMarks and FreeMemoryMaps reset
  // it.
  if (written) marksPresent = true;
}

void CAttributeMaps::MarkWritten(uint32_t address, uint32_t count) { SetMarks(address, count, true); }

void CAttributeMaps::ClearWrittenMarks(uint32_t address, uint32_t count) { SetMarks(address, count, false); }

void CAttributeMaps::ClearAllWrittenMarks() {
  // When no mark was set since the last clear, the walk over every slot is skipped.
  if (!marksPresent) return;
  for (auto& words : theAttributeMaps) {
    if (!words) continue;
    for (uint16_t& word : *words) word &= 0x7FFF;
  }
  marksPresent = false;
}

void CAttributeMaps::FreeMemoryMaps() {
  // All arrays are released; a later set allocates them again, zeroed.
  for (auto& words : theAttributeMaps) words.reset();
  marksPresent = false;
}

}  // namespace benchcore
