// SAFEARRAY: descriptor and data on the C heap, element cleanup by type, lock counting.
#include "automation/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "automation/variant.h"

namespace kv::com {
namespace {

// Element size of the types an array may hold; 0 for any other type.
ULONG ElementSize(VARTYPE vt) {
  // Only these element types are supported; SafeArrayCreate refuses any other, such as
  // VT_DISPATCH.
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return 4;
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

}  // namespace

// Multiplies the dimension sizes in 64 bits, checking after each step, so 65536 by 65536 gives
// nothing. An array with no dimensions counts as 1.
std::optional<ULONG> CountSafeArrayElements(const SAFEARRAY* array) {
  if (array == nullptr) return std::nullopt;
  std::uint64_t count = 1;
  for (UINT i = 0; i < array->cDims; ++i) {
    count *= SafeArrayBound(array, i).cElements;
    if (count > std::numeric_limits<ULONG>::max()) return std::nullopt;
  }
  return static_cast<ULONG>(count);
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  // cDims must fit the USHORT field, so at most 0xFFFF dimensions are allowed.
  if (size == 0 || cDims == 0 || cDims > 0xFFFF || bounds == nullptr) return nullptr;
  std::uint64_t count = 1;
  for (UINT i = 0; i < cDims; ++i) {
    count *= bounds[i].cElements;
    // The byte total must fit a signed 32-bit value, so 300000000 VT_R8 elements, 2.4e9 bytes, are
    // refused.
    if (count * size > std::numeric_limits<std::int32_t>::max()) return nullptr;
  }
  // The descriptor ends in a bound per dimension, so it is sized for cDims entries. calloc leaves
  // cLocks at 0.
  const size_t descriptorBytes = offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND) * cDims;
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, descriptorBytes));
  if (array == nullptr) return nullptr;
  array->cDims = static_cast<USHORT>(cDims);
  array->fFeatures = FADF_HAVEVARTYPE | (vt == VT_BSTR ? FADF_BSTR : 0) | (vt == VT_VARIANT ? FADF_VARIANT : 0);
  array->cbElements = size;
  array->vt = vt;
  for (UINT i = 0; i < cDims; ++i) SafeArrayBound(array, i) = bounds[i];
  // One byte at least, so that an empty array still has data to lock.
  array->pvData = std::calloc(count == 0 ? 1 : static_cast<size_t>(count), size);
  if (array->pvData == nullptr) {
    // The descriptor is freed when its data cannot be allocated, so no half-built array escapes.
    std::free(array);
    return nullptr;
  }
  if (vt == VT_VARIANT) {
    auto* v = static_cast<VARIANT*>(array->pvData);
    // Variant elements are set to VT_EMPTY explicitly, so SafeArrayDestroy can clear each one.
    for (std::uint64_t i = 0; i < count; ++i) VariantInit(&v[i]);
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  const SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // A locked array is left untouched, so data pointers handed out by SafeArrayAccessData stay
  // valid.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  // A count that overflows ULONG is treated as 0, so no element is cleared.
  const ULONG count = CountSafeArrayElements(array).value_or(0);
  if (array->pvData != nullptr) {
    if (array->vt == VT_BSTR) {
      auto* s = static_cast<BSTR*>(array->pvData);
      for (ULONG i = 0; i < count; ++i) SysFreeString(s[i]);
    } else if (array->vt == VT_VARIANT) {
      auto* v = static_cast<VARIANT*>(array->pvData);
      for (ULONG i = 0; i < count; ++i) VariantClear(&v[i]);
    }
  }
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

// A null array gives 0 instead of an error, and SafeArrayGetElemsize does the same.
UINT SafeArrayGetDim(const SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(const SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  // Without FADF_HAVEVARTYPE the array has no stored type to report.
  if ((array->fFeatures & FADF_HAVEVARTYPE) == 0) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  // Dimensions are numbered from 1, so dim 1 reads the first bound.
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = SafeArrayBound(array, dim - 1).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = SafeArrayBound(array, dim - 1);
  *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0xFFFF) return E_UNEXPECTED;  // too many nested locks
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // Unlocking an unlocked array is refused, which keeps the count from wrapping to 0xFFFF.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (data == nullptr) return E_INVALIDARG;
  *data = nullptr;
  HRESULT hr = SafeArrayLock(array);
  if (Succeeded(hr)) *data = array->pvData;
  return hr;
}

// Each successful SafeArrayAccessData must be paired with this call; until then SafeArrayDestroy
// returns DISP_E_ARRAYISLOCKED.
HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

}  // namespace kv::com
