// An application of the COM server, built against the installed kit's headers and values
// library: loads libcomshim.so, lists the tokens, opens the first and verifies its user PIN.
// The program of docs/com-automation.md.
#include <comshim/ikv520.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

using namespace kv::com;

int main()
{
  void* module = dlopen("libcomshim.so", RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::printf("%s\n", dlerror());
    return 1;
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
  HRESULT hr = E_FAIL;
  {
    ComPtr<IClassFactory> factory;
    getClassObject(CLSID_KV520, IID_IClassFactory, factory.PutVoid());
    ComPtr<IKV520> token;
    factory->CreateInstance(nullptr, IID_IKV520, token.PutVoid());
    LONG count = 0;
    hr = token->Enum(&count);                      // the tokens present
    std::printf("%d token(s)\n", static_cast<int>(count));
    if (hr == S_OK && count > 0 && (hr = token->Open(0)) == S_OK) {
      ULONG version = 0;
      token->get_Version(&version);                // Version, Customer, Atr, ID, AtrLen
      std::printf("token 0: card OS version 0x%08X\n", static_cast<unsigned>(version));
      VariantHolder pin;                           // the user PIN, an array of 8 bytes
      pin->vt = VT_ARRAY | VT_UI1;
      pin->parray = SafeArrayCreateVector(VT_UI1, 0, 8);
      std::memcpy(pin->parray->pvData, "40961375", 8);
      hr = token->VerifyPin(pin.Get(), KV_USER_PIN);
      std::printf("VerifyPin: 0x%08X\n", static_cast<unsigned>(hr));
      // ... ChangeDir, WriteFile, Execute, or Invoke by name through IDispatch ...
      token->Close();
    }
  }                                                // the objects are released here
  dlclose(module);
  return hr == S_OK ? 0 : 1;
}
