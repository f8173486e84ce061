// Argument checking and conversion for IDispatch::Invoke.
#include "automation/invoke_arguments.h"

#include <cmath>

namespace kv::com {
namespace {

// Follows one VT_BYREF|VT_VARIANT reference.
VARIANT* Deref(VARIANT* v) {
  // Only one level is followed. A VT_BYREF|VT_VARIANT whose pvarVal is null yields null, which
  // every caller reports as DISP_E_TYPEMISMATCH.
  if (v != nullptr && v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
  return v;
}

// Reads a by-value or by-reference integer or double as LONG. Unsigned 32-bit values keep their
// bits, so a VT_UI4 of 4294967295 becomes -1.
HRESULT ToLong(VARIANT* arg, LONG& out) {
  VARIANT* v = Deref(arg);
  if (v == nullptr) return DISP_E_TYPEMISMATCH;
  const bool byRef = (v->vt & VT_BYREF) != 0;
  if (byRef && v->byref == nullptr) return DISP_E_TYPEMISMATCH;
  switch (v->vt & ~VT_BYREF) {
    case VT_I1: out = byRef ? *static_cast<std::int8_t*>(v->byref) : v->cVal; return S_OK;
    case VT_UI1: out = byRef ? *static_cast<BYTE*>(v->byref) : v->bVal; return S_OK;
    case VT_I2: out = byRef ? *static_cast<SHORT*>(v->byref) : v->iVal; return S_OK;
    case VT_UI2: out = byRef ? *static_cast<USHORT*>(v->byref) : v->uiVal; return S_OK;
    case VT_I4:
    case VT_INT: out = byRef ? *static_cast<LONG*>(v->byref) : v->lVal; return S_OK;
    case VT_UI4:
    case VT_UINT: out = static_cast<LONG>(byRef ? *static_cast<ULONG*>(v->byref) : v->ulVal); return S_OK;
    case VT_R8: {
      const double d = byRef ? *static_cast<double*>(v->byref) : v->dblVal;
      // NaN, infinities and fractions such as 2.5 are refused rather than rounded.
      if (!std::isfinite(d) || d != std::trunc(d)) return DISP_E_TYPEMISMATCH;
      // The range spans both LONG and ULONG. 3000000000.0 passes and is stored through ULONG as
      // the bit pattern -1294967296, while 4294967296.0 gives DISP_E_OVERFLOW.
      if (d < -2147483648.0 || d > 4294967295.0) return DISP_E_OVERFLOW;
      out = d < 0 ? static_cast<LONG>(d) : static_cast<LONG>(static_cast<ULONG>(d));
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// The BSTR is borrowed from the caller's variant, not copied, so the slot is valid only as long as
// that variant. VT_EMPTY gives a null BSTR.
HRESULT ToBstr(VARIANT* arg, BSTR& out) {
  VARIANT* v = Deref(arg);
  if (v == nullptr) return DISP_E_TYPEMISMATCH;
  if (v->vt == VT_EMPTY) {
    out = nullptr;
  } else if (v->vt == VT_BSTR) {
    out = v->bstrVal;
  } else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal != nullptr) {
    out = *v->pbstrVal;
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Finds where an output LONG is to be written. This is either directly in a VT_BYREF|VT_I4
// argument, or, through one VT_BYREF|VT_VARIANT, in the target's VT_I4 reference or in the target
// variant itself.
HRESULT ToLongOut(VARIANT* arg, LONG*& out) {
  if (arg == nullptr) return DISP_E_TYPEMISMATCH;
  if (arg->vt == (VT_BYREF | VT_I4) && arg->plVal != nullptr) {
    out = arg->plVal;
    return S_OK;
  }
  VARIANT* target = Deref(arg);
  // When target equals arg, the argument was not a variant reference, so none of the remaining
  // forms can apply.
  if (target == arg || target == nullptr) return DISP_E_TYPEMISMATCH;
  if (target->vt == (VT_BYREF | VT_I4) && target->plVal != nullptr) {
    out = target->plVal;
    return S_OK;
  }
  // A referenced variant receives the number as a VT_I4.
  HRESULT hr = VariantClear(target);
  // If the old content cannot be cleared, for example a locked array, that error is returned and
  // the variant keeps its type.
  if (Failed(hr)) return hr;
  target->vt = VT_I4;
  // Zeroed so the output reads 0 even if the member never writes it.
  target->lVal = 0;
  out = &target->lVal;
  return S_OK;
}

}  // namespace

// Frees a result that StoreResult kept, which happens when the caller passed no result variant.
InvokeArguments::~InvokeArguments() { VariantClear(&retval_); }

// Must run before the member is called. It records `func` for StoreResult and fills one slot per
// passed parameter with values or pointers taken from `params`.
HRESULT InvokeArguments::Prepare(const FUNCDESC& func, WORD flags, DISPPARAMS* params, UINT* argErr) {
  func_ = &func;
  VariantInit(&retval_);
  // A method accepts only DISPATCH_METHOD, while a property getter accepts DISPATCH_METHOD or
  // DISPATCH_PROPERTYGET.
  const WORD accepted = func.invkind == INVOKE_FUNC ? DISPATCH_METHOD : (DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  // A put flag fails the call even when a get flag is set beside it.
  if ((flags & accepted) == 0 || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (params == nullptr) return E_INVALIDARG;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;

  // The retval parameter is not passed by the caller, so it is not counted. A function declared
  // (a, b, retval r) expects cArgs == 2.
  UINT expected = 0;
  for (SHORT i = 0; i < func.cParams; ++i) {
    if ((func.params[i].flags & PARAMFLAG_FRETVAL) == 0) ++expected;
  }
  if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
  if (expected != 0 && params->rgvarg == nullptr) return E_INVALIDARG;

  // There is one slot for every declared parameter, the retval one included, and the slots are
  // reset to empty on each call.
  slots_.assign(static_cast<size_t>(func.cParams), Slot{});
  // Position i reads func.params[i], which assumes that passed parameters precede the retval one.
  for (UINT position = 0; position < expected; ++position) {
    const PARAMDESC& p = func.params[position];
    // With cArgs 3, position 0 reads rgvarg[2] and position 2 reads rgvarg[0].
    const UINT index = params->cArgs - 1 - position;  // arguments come last first
    VARIANT* arg = &params->rgvarg[index];
    Slot& slot = slots_[position];
    // A parameter type matched by none of the branches keeps E_NOTIMPL and fails the call.
    HRESULT hr = E_NOTIMPL;
    if (p.type.pointerLevels == 0 && p.type.vt == VT_BSTR) {
      hr = ToBstr(arg, slot.bstr);
    } else if (p.type.pointerLevels == 0) {
      // Every other by-value type, enumerations included, is read as a number.
      hr = ToLong(arg, slot.number);
    } else if (p.type.vt == VT_VARIANT) {
      // The slot points into the caller's arguments after one reference is followed; no copy is
      // made.
      slot.variant = Deref(arg);
      hr = slot.variant != nullptr ? S_OK : DISP_E_TYPEMISMATCH;
    } else if (p.type.vt == VT_I4 && (p.flags & PARAMFLAG_FOUT) != 0) {
      hr = ToLongOut(arg, slot.longOut);
    }
    if (Failed(hr)) {
      // argErr receives the rgvarg index, not the parameter position.
      if (argErr != nullptr) *argErr = index;
      return hr;
    }
  }
  return S_OK;
}

// Moves retval_ into `result`, typed by the last parameter flagged PARAMFLAG_FRETVAL.
void InvokeArguments::StoreResult(HRESULT memberResult, VARIANT* result) {
  const PARAMDESC* ret = nullptr;
  for (SHORT i = 0; func_ != nullptr && i < func_->cParams; ++i) {
    if ((func_->params[i].flags & PARAMFLAG_FRETVAL) != 0) ret = &func_->params[i];
  }
  // `result` is reset first, so a function without a retval parameter leaves it VT_EMPTY.
  if (result != nullptr) VariantInit(result);
  if (ret == nullptr) return;
  const VARTYPE vt = ret->type.vt;
  if (vt == VT_I4 || vt == VT_UI4) {
    retval_.vt = vt;  // numbers are handed back whatever the result
  } else if (vt == VT_BSTR) {
    // A failed member or a null string yields VT_EMPTY instead of VT_BSTR.
    retval_.vt = Succeeded(memberResult) && retval_.bstrVal != nullptr ? VT_BSTR : VT_EMPTY;
  } else if (Failed(memberResult)) {
    VariantClear(&retval_);  // a failed member's variant is not handed out
  }
  // When `result` is null, retval_ keeps the value and the destructor clears it.
  if (result != nullptr) {
    *result = retval_;
    // Ownership has moved to the caller. Reinitializing retval_ keeps the destructor from freeing
    // what was handed out.
    VariantInit(&retval_);
  }
}

}  // namespace kv::com
