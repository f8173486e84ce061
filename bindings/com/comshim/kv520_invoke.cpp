// CKV520's IDispatch: type information, names and Invoke. Invoke checks and converts the
// arguments as the type library describes each member, then calls the same vtable entry a
// direct client calls, and returns that member's own result.
#include "comshim/kv520_object.h"
#include "comshim/kv520_type_library.h"

namespace kv::com {

// The object exposes one type info: the IKV520 interface.
HRESULT CKV520::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

// The locale is ignored; only index 0 exists.
HRESULT CKV520::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return ComshimTypeLibrary().GetTypeInfo(Kv520InterfaceTypeIndex(), info);
}

// Names are resolved by the interface's type info, so the ids returned are the DISPIDs stored in
// the type library. IDispatch requires `riid` to be IID_NULL.
HRESULT CKV520::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ComPtr<ITypeInfo> info;
  HRESULT hr = ComshimTypeLibrary().GetTypeInfo(Kv520InterfaceTypeIndex(), info.Put());
  return Succeeded(hr) ? info->GetIDsOfNames(names, count, ids) : hr;
}

// The member's FUNCDESC drives everything. Prepare checks the flags and converts `params`,
// reporting a bad position through `argErr`. CallMember then runs the vtable method, and
// StoreResult gets the outcome. No EXCEPINFO is filled in.
HRESULT CKV520::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO*, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const FUNCDESC* func = ComshimTypeLibrary().FindFunc(Kv520InterfaceTypeIndex(), member);
  // A DISPID unknown to the type library fails before any argument is touched.
  if (func == nullptr) return DISP_E_MEMBERNOTFOUND;
  InvokeArguments args;
  HRESULT hr = args.Prepare(*func, flags, params, argErr);
  if (Failed(hr)) return hr;
  hr = CallMember(member, args);
  // Called on both success and failure, with the member's own HRESULT.
  args.StoreResult(hr, result);
  return hr;
}

// Argument indexes are parameter positions in the member's PARAMDESC array, with 0 the first
// declared. Each accessor must match that parameter's shape: for Control, index 4 is the out-only
// pdwBytesReturn, read with LongOut. Ret* accessors supply the retval slot. Reordering parameters
// in the type library means changing these calls too.
HRESULT CKV520::CallMember(DISPID member, InvokeArguments& a) {
  switch (member) {
    case DISPID_KV520_Enum: return Enum(a.RetLong());
    case DISPID_KV520_Open: return Open(a.Long(0));
    case DISPID_KV520_Close: return Close();
    case DISPID_KV520_Control: return Control(a.Long(0), a.Variant(1), a.Long(2), a.Variant(3), a.LongOut(4));
    case DISPID_KV520_CreateDir: return CreateDir(a.Bstr(0), a.Long(1), a.Long(2));
    case DISPID_KV520_ChangeDir: return ChangeDir(a.Bstr(0));
    case DISPID_KV520_EraseDir: return EraseDir(a.Bstr(0));
    case DISPID_KV520_VerifyPin: return VerifyPin(a.Variant(0), a.Long(1));
    case DISPID_KV520_ChangePin: return ChangePin(a.Variant(0), a.Variant(1), a.Long(2), a.Long(3));
    case DISPID_KV520_WriteFile: return WriteFile(a.Bstr(0), a.Long(1), a.Variant(2), a.Long(3));
    case DISPID_KV520_Execute: return Execute(a.Bstr(0), a.Variant(1), a.Long(2), a.Variant(3), a.LongOut(4));
    case DISPID_KV520_CreateFile: return CreateFile(a.Bstr(0), a.Long(1), a.Long(2));
    case DISPID_KV520_GenerateRsaKey:
      return GenerateRsaKey(a.Long(0), a.Long(1), a.Bstr(2), a.Bstr(3), a.Variant(4), a.Variant(5));
    case DISPID_KV520_FormatErrorMessage: return FormatErrorMessage(a.Long(0), a.RetBstr());
    case DISPID_KV520_Version: return get_Version(a.RetULong());
    case DISPID_KV520_Customer: return get_Customer(a.RetULong());
    case DISPID_KV520_Atr: return get_Atr(a.RetVariant());
    case DISPID_KV520_ID: return get_ID(a.RetVariant());
    case DISPID_KV520_AtrLen: return get_AtrLen(a.RetULong());
    // Reached only for a DISPID that the type library lists but this switch does not.
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace kv::com
