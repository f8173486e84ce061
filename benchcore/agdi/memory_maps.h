// The memory attribute maps: one array of 16-bit attribute words per map slot (code banks,
// XDATA banks, SFR, DATA/IDATA), allocated on first use, with the host's breakpoint and
// access marks and the driver's "written by the host" marks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace benchcore {

constexpr uint32_t kMapSlotCount = 520;
constexpr uint32_t kMapWords = 65540;
constexpr uint32_t kSfrSlot = 512;
constexpr uint32_t kDataSlot = 513;  // DATA 0x00-0x7F and IDATA 0x00-0xFF
// Bits an attribute change keeps of the old word.
constexpr uint16_t kKeptAttributeBits = 0xA007;

// The space byte of an address (its top byte).
inline uint8_t SpaceOf(uint32_t address) { return static_cast<uint8_t>(address >> 24); }

// The map slot of an address.
uint32_t MemoryMapIndex(uint32_t address);

class CAttributeMaps {
 public:
  // The address's attribute word, or null when its slot has no array.
  uint16_t* GetAttributePointer(uint32_t address);
  // (word & 0xA007) | attribute for `count` words from `firstIndex` of the address's slot
  // (clipped to the slot's words); allocates the slot's array when it has none.
  void SetMemoryAttributes(uint32_t address, uint16_t attribute, uint32_t count, uint32_t firstIndex);
  // SetMemoryAttributes from the address's low 16 bits; attribute 0 means 7.
  void SetAttributeRange(uint16_t attribute, uint32_t address, uint32_t count);
  // Sets or clears the written mark of each byte of the range in allocated slots.
  void MarkWritten(uint32_t address, uint32_t count);
  void ClearWrittenMarks(uint32_t address, uint32_t count);
  // Clears the written mark everywhere.
  void ClearAllWrittenMarks();
  void FreeMemoryMaps();

 private:
  using Words = std::array<uint16_t, kMapWords>;
  void SetMarks(uint32_t address, uint32_t count, bool written);

  std::array<std::unique_ptr<Words>, kMapSlotCount> theAttributeMaps;
  // Whether a written mark may exist, so that clearing after every instruction of a slow
  // run costs nothing while the host writes nothing.
  bool marksPresent = false;
};

}  // namespace benchcore
