// The code image and its high-water mark.
#include "hexflat/flat_image.h"

#include <algorithm>

namespace kv::hexflat {

FlatImage::FlatImage() : bytes_(kCapacity, 0x00) {}

void FlatImage::Apply(const HexRecord& record) {
  // Room is at least 1: 0x20 bytes at 0xFFF0 copy 16.
  std::size_t room = kCapacity - record.address;
  std::size_t count = std::min<std::size_t>(record.byteCount, room);
  std::copy_n(record.data.begin(), count, bytes_.begin() + record.address);
  // >= lets the last of equal starts set the size; the uncut count is kept, and Size clamps 0xFFFF
  // plus 255 to 0x10000.
  if (record.address >= highStart_) {
    highStart_ = record.address;
    highCount_ = record.byteCount;
  }
}

std::size_t FlatImage::Size() const {
  return std::min<std::size_t>(std::size_t{highStart_} + highCount_, kCapacity);
}

}  // namespace kv::hexflat
