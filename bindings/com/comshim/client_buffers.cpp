// Finding, checking and locking client byte buffers.
#include "comshim/client_buffers.h"

namespace kv::com {
namespace {

// Signed and unsigned byte arrays are both accepted.
bool IsByteType(VARTYPE vt) { return vt == VT_UI1 || vt == VT_I1; }

}  // namespace

// `array_` is set only after a successful lock, so a failed or empty Attach leaves nothing to
// unlock.
ClientByteBuffer::~ClientByteBuffer() {
  if (array_ != nullptr) SafeArrayUnaccessData(array_);
}

bool ClientByteBuffer::Attach(VARIANT* v) {
  // Exactly one level of VT_BYREF|VT_VARIANT is unwrapped; a null pvarVal then counts as no
  // buffer.
  if (v != nullptr && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  // No buffer is a success, with null data and count 0.
  if (v == nullptr || v->vt == VT_EMPTY) return true;

  SAFEARRAY* array = nullptr;
  // Masking off the type bits leaves only the flags, which must be exactly VT_ARRAY or
  // VT_ARRAY|VT_BYREF; any other flag combination is refused.
  if ((v->vt & ~VT_TYPEMASK) == VT_ARRAY && IsByteType(v->vt & VT_TYPEMASK)) {
    array = v->parray;
  } else if ((v->vt & ~VT_TYPEMASK) == (VT_ARRAY | VT_BYREF) && IsByteType(v->vt & VT_TYPEMASK) &&
             v->pparray != nullptr) {
    array = *v->pparray;
  } else {
    return false;
  }
  // The array itself must agree: one-byte elements of a byte type.
  VARTYPE elementType = VT_EMPTY;
  if (array == nullptr || array->cbElements != 1 || array->cDims == 0) return false;
  // When the array carries no element type (SafeArrayGetVartype fails), the one-byte element size
  // alone decides.
  if (Succeeded(SafeArrayGetVartype(array, &elementType)) && !IsByteType(elementType)) return false;
  auto count = CountSafeArrayElements(array);
  // An empty result from CountSafeArrayElements refuses the buffer.
  if (!count) return false;

  void* data = nullptr;
  if (Failed(SafeArrayAccessData(array, &data))) return false;
  // A null data pointer is accepted only for a zero-element array.
  if (data == nullptr && *count != 0) {
    SafeArrayUnaccessData(array);
    return false;
  }
  array_ = array;
  data_ = static_cast<std::uint8_t*>(data);
  count_ = *count;
  return true;
}

// Negative lengths are refused. Without a buffer `count_` is 0, so only 0 fits. With 16 elements,
// 16 fits and 17 does not.
bool ClientByteBuffer::Holds(LONG clientLength) const {
  if (clientLength < 0) return false;
  return static_cast<std::uint32_t>(clientLength) <= count_;
}

}  // namespace kv::com
