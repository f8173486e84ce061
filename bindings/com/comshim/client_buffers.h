// Byte buffers that clients pass in VARIANTs: found, checked and locked for one call.
//
// Accepted: a null VARIANT* or VT_EMPTY (no buffer), or a SAFEARRAY of one-byte elements
// (VT_UI1 or VT_I1) held directly, by reference (VT_BYREF|VT_ARRAY) or in a referenced
// VARIANT. Anything else, an array whose elements are not one byte wide or that cannot be
// locked, is refused, and so is a client length beyond the array or given without one.
#pragma once

#include <cstdint>

#include "automation/variant.h"

namespace kv::com {

class ClientByteBuffer {
 public:
  ClientByteBuffer() = default;
  ClientByteBuffer(const ClientByteBuffer&) = delete;
  ClientByteBuffer& operator=(const ClientByteBuffer&) = delete;
  ~ClientByteBuffer();

  // Takes the buffer out of `v` and locks its data. False when the VARIANT holds something
  // else than a one-byte array or the array cannot be locked.
  bool Attach(VARIANT* v);

  // True when a client length fits the buffer: at most its element count, and 0 when there
  // is no buffer.
  bool Holds(LONG clientLength) const;

  // The data (null without a buffer) and its element count (the capacity).
  std::uint8_t* Data() const { return data_; }
  std::uint32_t Count() const { return count_; }

 private:
  SAFEARRAY* array_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace kv::com
