// The 64 KiB code image that records are copied into, and the size of the flat file
// cut from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hexflat/hex_record.h"

namespace kv::hexflat {

class FlatImage {
 public:
  static constexpr std::size_t kCapacity = 0x10000;  // code addresses 0x0000 to 0xFFFF

  FlatImage();

  // Copies the record's data to its address; later records overwrite earlier ones.
  // Data that would pass 0xFFFF is dropped. The record with the highest start address
  // (the last of equals) sets the size.
  void Apply(const HexRecord& record);

  // Start address plus byte count of the record with the highest start address, at
  // most kCapacity. Data of other records past that end is not part of the file.
  std::size_t Size() const;

  const uint8_t* Data() const { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;  // kCapacity bytes, 0x00 where no record wrote
  uint16_t highStart_ = 0;
  uint8_t highCount_ = 0;
};

}  // namespace kv::hexflat
