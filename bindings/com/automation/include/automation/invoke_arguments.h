// The arguments of one IDispatch::Invoke call, checked against the member's FUNCDESC and
// converted to what its vtable entry takes.
//
// Conversions: a number parameter (VT_I4, VT_UI4 or an enumeration) takes a VT_I1, VT_UI1,
// VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT or VT_UINT argument (32-bit unsigned ones bit for
// bit) or an integral VT_R8 from -2^31 to 2^32-1; a BSTR parameter takes a VT_BSTR or
// VT_EMPTY (a null string); a VARIANT* parameter takes the argument itself; a LONG* [out]
// parameter takes a VT_BYREF|VT_I4 argument. Any argument may also come as a reference
// (VT_BYREF of that type, or VT_BYREF|VT_VARIANT pointing at it), as scripting clients pass
// variables. Anything else is DISP_E_TYPEMISMATCH with the argument's position in `argErr`.
#pragma once

#include <vector>

#include "automation/dispatch.h"
#include "automation/type_info.h"

namespace kv::com {

class InvokeArguments {
 public:
  InvokeArguments() = default;
  InvokeArguments(const InvokeArguments&) = delete;
  InvokeArguments& operator=(const InvokeArguments&) = delete;
  ~InvokeArguments();

  // Checks the kind of call, the argument count (no named arguments) and each argument.
  HRESULT Prepare(const FUNCDESC& func, WORD flags, DISPPARAMS* params, UINT* argErr);

  // The prepared parameter at `position` (0 = first declared parameter).
  LONG Long(size_t position) const { return slots_[position].number; }
  BSTR Bstr(size_t position) const { return slots_[position].bstr; }
  VARIANT* Variant(size_t position) const { return slots_[position].variant; }
  LONG* LongOut(size_t position) const { return slots_[position].longOut; }

  // Where the member writes its [out, retval] value.
  LONG* RetLong() { return &retval_.lVal; }
  ULONG* RetULong() { return &retval_.ulVal; }
  BSTR* RetBstr() { return &retval_.bstrVal; }
  VARIANT* RetVariant() { return &retval_; }

  // Hands the [out, retval] value to the caller's `result` (or frees it when `result` is
  // null). Strings and variants are handed over only when the member succeeded.
  void StoreResult(HRESULT memberResult, VARIANT* result);

 private:
  struct Slot {
    LONG number = 0;
    BSTR bstr = nullptr;
    VARIANT* variant = nullptr;
    LONG* longOut = nullptr;
  };
  std::vector<Slot> slots_;
  const FUNCDESC* func_ = nullptr;
  VARIANT retval_{};
};

}  // namespace kv::com
