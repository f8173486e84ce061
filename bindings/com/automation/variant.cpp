// VARIANT initialisation and cleanup.
#include "automation/variant.h"

#include "automation/dispatch.h"

namespace kv::com {

// A null pointer is ignored. Clearing `byref` resets the pointer-sized part of the value union.
void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->byref = nullptr;
}

// Owned contents are released only when the VARIANT is not by reference; by-reference data belongs
// to whoever holds it, so only the tag is reset. Scalar types need no release.
HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if ((v->vt & VT_BYREF) == 0) {
    if ((v->vt & VT_ARRAY) != 0) {
      HRESULT hr = SafeArrayDestroy(v->parray);
      // On failure the VARIANT keeps its type and array and is not reset to VT_EMPTY.
      if (Failed(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN && v->punkVal != nullptr) {
      v->punkVal->Release();
    } else if (v->vt == VT_DISPATCH && v->pdispVal != nullptr) {
      v->pdispVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

}  // namespace kv::com
