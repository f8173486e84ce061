// SAFEARRAY: a self-describing array of fixed-size elements with one or more dimensions,
// a lock count and its element type. Arrays live on the C heap, so an array created by one
// copy of this layer can be destroyed by another.
#pragma once

#include <cstdint>
#include <optional>

#include "automation/bstr.h"
#include "automation/hresult.h"
#include "automation/types.h"
#include "automation/variant_types.h"

namespace kv::com {

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// Feature bits.
enum : USHORT {
  FADF_HAVEVARTYPE = 0x0080,
  FADF_BSTR = 0x0100,
  FADF_VARIANT = 0x0800,
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  VARTYPE vt;  // element type
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims bounds; the allocation holds all of them
};

// Creates a zero-filled array of VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT,
// VT_UINT, VT_R8, VT_BSTR or VT_VARIANT elements. Null for another type, no dimension,
// or when the size does not fit or cannot be allocated.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the array and its elements (strings freed, variants cleared). A locked array is
// left alone with DISP_E_ARRAYISLOCKED.
HRESULT SafeArrayDestroy(SAFEARRAY* array);

UINT SafeArrayGetDim(const SAFEARRAY* array);
UINT SafeArrayGetElemsize(const SAFEARRAY* array);
HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt);
// Bounds of dimension `dim`, counted from 1.
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dim, LONG* bound);

// A locked array cannot be destroyed; its data stays where it is.
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

// The number of elements: the product of every dimension's element count. Nothing when
// the array is null or the product does not fit 32 bits.
std::optional<ULONG> CountSafeArrayElements(const SAFEARRAY* array);

// Bound `i` (0-based) of an array's dimensions.
inline SAFEARRAYBOUND& SafeArrayBound(SAFEARRAY* array, UINT i) { return *(&array->rgsabound[0] + i); }
inline const SAFEARRAYBOUND& SafeArrayBound(const SAFEARRAY* array, UINT i) { return *(&array->rgsabound[0] + i); }

// Owns one SAFEARRAY.
class SafeArrayHolder {
 public:
  SafeArrayHolder() = default;
  explicit SafeArrayHolder(SAFEARRAY* adopted) : a_(adopted) {}
  SafeArrayHolder(const SafeArrayHolder&) = delete;
  SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
  SafeArrayHolder(SafeArrayHolder&& o) noexcept : a_(o.a_) { o.a_ = nullptr; }
  ~SafeArrayHolder() {
    if (a_ != nullptr) SafeArrayDestroy(a_);
  }
  SAFEARRAY* Get() const { return a_; }
  SAFEARRAY* Detach() {
    SAFEARRAY* a = a_;
    a_ = nullptr;
    return a;
  }

 private:
  SAFEARRAY* a_ = nullptr;
};

}  // namespace kv::com
