// VARIANT: a tagged value as automation passes it (numbers, BSTRs, arrays, interfaces,
// and references to any of these).
#pragma once

#include "automation/bstr.h"
#include "automation/hresult.h"
#include "automation/safearray.h"
#include "automation/types.h"
#include "automation/variant_types.h"

namespace kv::com {

class IUnknown;
class IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    std::int8_t cVal;
    BYTE bVal;
    SHORT iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    ULONG* pulVal;
    double* pdblVal;
    BSTR* pbstrVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// Sets the type to VT_EMPTY without freeing anything.
void VariantInit(VARIANT* v);
// Frees what the variant owns (a string, an array, an interface reference; never what a
// VT_BYREF variant points to) and sets it to VT_EMPTY. A locked array is not freed and
// the result is DISP_E_ARRAYISLOCKED.
HRESULT VariantClear(VARIANT* v);

// Owns one VARIANT and clears it on scope exit.
class VariantHolder {
 public:
  VariantHolder() { VariantInit(&v_); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
  ~VariantHolder() { VariantClear(&v_); }
  VARIANT* Get() { return &v_; }
  VARIANT* operator->() { return &v_; }

 private:
  VARIANT v_;
};

}  // namespace kv::com
