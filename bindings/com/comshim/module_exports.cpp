// The module's four exports, the only symbols libcomshim.so makes visible.
#include "comshim/class_factory.h"
#include "comshim/ikv520.h"
#include "comshim/kv520_type_library.h"
#include "comshim/registration.h"

#define COMSHIM_EXPORT extern "C" __attribute__((visibility("default")))

using namespace kv::com;

// S_OK while no object, class object reference, type description or server lock is alive.
COMSHIM_EXPORT HRESULT DllCanUnloadNow() { return ComshimModuleLocks().Idle() ? S_OK : S_FALSE; }

COMSHIM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_KV520) return CLASS_E_CLASSNOTAVAILABLE;
  return Kv520ClassFactory().QueryInterface(riid, ppv);
}

COMSHIM_EXPORT HRESULT DllRegisterServer() { return RegisterComshim(); }

COMSHIM_EXPORT HRESULT DllUnregisterServer() { return UnregisterComshim(); }
