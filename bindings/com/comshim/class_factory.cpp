// The class object that creates CKV520 objects.
#include "comshim/class_factory.h"

#include <atomic>

#include "comshim/kv520_object.h"
#include "comshim/kv520_type_library.h"

namespace kv::com {
namespace {

// A single static object whose reference count is the module's lock count. References to it keep
// the module loaded, and it never deletes itself.
class CKV520ClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Returns the module-wide count, not a count of this factory's own references.
  ULONG AddRef() override { return ComshimModuleLocks().Lock(); }
  ULONG Release() override { return ComshimModuleLocks().Unlock(); }

  // Aggregation rules are left to CKV520::Create, which refuses an outer unknown unless `riid` is
  // IID_IUnknown.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override { return CKV520::Create(outer, riid, ppv); }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      // Each lock is counted twice: here, so unlocks can be matched, and in the module count.
      ++serverLocks_;
      ComshimModuleLocks().Lock();
      return S_OK;
    }
    // An unlock without a lock would let the module unload under other holders.
    for (long held = serverLocks_.load(); held > 0;) {
      if (serverLocks_.compare_exchange_weak(held, held - 1)) {
        ComshimModuleLocks().Unlock();
        return S_OK;
      }
    }
    return E_UNEXPECTED;
  }

 private:
  // The number of LockServer(TRUE) calls not yet matched by an unlock.
  std::atomic<long> serverLocks_{0};
};

}  // namespace

// Built on first call and shared by every caller.
IClassFactory& Kv520ClassFactory() {
  static CKV520ClassFactory factory;
  return factory;
}

}  // namespace kv::com
