// The dlopen client of the module and its helpers.
#include "comshim_client.h"

#include <dlfcn.h>

#include "automation/ansi_code_page.h"
#include "platform/text_codec.h"

namespace comshim_test {

// dlopen with RTLD_NOW binds every undefined symbol of the module at load, so a missing dependency
// fails here and not at some later call. RTLD_LOCAL keeps the module's symbols from serving other
// libraries. On failure error_ takes dlerror's text, the handle stays null and all four function
// pointers stay null, so Loaded() is false.
ComshimModule::ComshimModule() {
  handle_ = dlopen(COMSHIM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    error_ = dlerror();
    return;
  }
  // A missing export leaves the handle open and Loaded() true but Error() non-empty, which is why
  // SetUp checks both.
  GetClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
  CanUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
  RegisterServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle_, "DllRegisterServer"));
  UnregisterServer = reinterpret_cast<DllUnregisterServerFn>(dlsym(handle_, "DllUnregisterServer"));
  if (!GetClassObject || !CanUnloadNow || !RegisterServer || !UnregisterServer) error_ = "an export is missing";
}

// When CanUnloadNow is null (an export was missing) or answers anything but S_OK, the handle is
// never passed to dlclose.
ComshimModule::~ComshimModule() {
  // Like a COM runtime: unload only when the module says nothing of it is in use.
  if (handle_ != nullptr && CanUnloadNow != nullptr && CanUnloadNow() == S_OK) dlclose(handle_);
}

// An ASSERT failing in SetUp ends the test before its body runs; the loader's message is streamed
// into the failure.
void ComshimTest::SetUp() { ASSERT_TRUE(module_.Loaded() && module_.Error().empty()) << module_.Error(); }

// This runs after the test body and before module_ is destroyed, so a fixture holding a ComPtr
// must release it before calling this, as Kv520DeviceInvokeTest::TearDown does with object_.
void ComshimTest::TearDown() {
  if (module_.CanUnloadNow) {
    EXPECT_EQ(module_.CanUnloadNow(), S_OK) << "the test left a reference into the module";
  }
}

// On failure the EXPECT records it and the returned ComPtr is empty; NewObject checks for that.
ComPtr<IClassFactory> ComshimTest::Factory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(module_.GetClassObject(CLSID_KV520, IID_IClassFactory, factory.PutVoid()), S_OK);
  return factory;
}

// A null outer unknown asks for a plain, non-aggregated object. The factory reference is released
// when `factory` leaves scope, so only the object remains for TearDown to account for.
ComPtr<IKV520> ComshimTest::NewObject() {
  ComPtr<IKV520> object;
  auto factory = Factory();
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IKV520, object.PutVoid()), S_OK);
  }
  return object;
}

// If the array cannot be made, ASSERT_NE returns from this helper only; `v` stays as VariantInit
// left it and the calling test goes on. With one-byte elements, count 5 gives 00 01 02 03 04, and
// count 300 wraps from FF back to 00. Wider element types are not filled.
void MakeArray(VARIANT* v, VARTYPE vt, ULONG count) {
  VariantInit(v);
  SAFEARRAY* array = SafeArrayCreateVector(vt, 0, count);
  ASSERT_NE(array, nullptr);
  if (array->cbElements == 1) {
    auto* bytes = static_cast<std::uint8_t*>(array->pvData);
    for (ULONG i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  }
  v->vt = VT_ARRAY | vt;
  v->parray = array;
}

// Any failing HRESULT, not only an unknown name, comes back as DISPID_UNKNOWN.
DISPID DispIdOf(IDispatch* object, const char16_t* name) {
  auto* names = const_cast<LPOLESTR>(name);
  DISPID id = 0;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, 0x409, &id);
  return hr == S_OK ? id : DISPID_UNKNOWN;
}

// The VARIANTs are shallow copies, and nothing here clears them, so the caller keeps ownership of
// any BSTR or array they carry. Arguments {a, b, c} go to Invoke as rgvarg {c, b, a}, with no
// named arguments; an empty list passes a null rgvarg and a count of 0.
HRESULT InvokeByName(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                     UINT* argErr) {
  const DISPID id = DispIdOf(object, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return object->Invoke(id, IID_NULL, 0x409, flags, &params, result, nullptr, argErr);
}

VARIANT LongArg(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// The by-reference builders store the caller's pointer, so the target must outlive the Invoke that
// uses it.
VARIANT BstrRef(BSTR* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BSTR;
  v.pbstrVal = s;
  return v;
}

VARIANT VariantRef(VARIANT* target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}

VARIANT LongRef(LONG* p) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_I4;
  v.plVal = p;
  return v;
}

// A null BSTR is read as empty text. UTF-16 is turned into ANSI bytes (GBK), and those into UTF-8.
std::string Utf8Of(BSTR s) {
  return kv::platform::GbkToUtf8(OleToAnsi(std::u16string_view(s == nullptr ? u"" : s, SysStringLen(s))));
}

// Text with no GBK form gives the marker, so a comparison against it fails visibly instead of
// throwing.
std::string Gbk(const char* utf8) { return kv::platform::Utf8ToGbk(utf8).value_or("<not GBK>"); }

}  // namespace comshim_test
