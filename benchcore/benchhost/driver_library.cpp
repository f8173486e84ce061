// Loading the debug driver and finding its exports.
#include "benchhost/driver_library.h"

#include <dlfcn.h>

namespace benchhost {
namespace {

// Looks up one export by name and stores it cast to the field's own pointer type; when the name is
// absent it writes that name into error and leaves the field unchanged.
template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& error) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) {
    error = std::string("the driver has no export ") + name;
    return false;
  }
  function = reinterpret_cast<Function>(symbol);
  return true;
}

}  // namespace

std::unique_ptr<CDriverLibrary> CDriverLibrary::Open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves all of the library's symbols at load, so an unresolvable dependency fails
  // here rather than at a later call into the driver.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    error = "cannot load the driver " + path + ": " + (reason != nullptr ? reason : "unknown reason");
    return nullptr;
  }
  // Owned by the unique_ptr before the lookups, so that returning null on a missing export runs
  // the destructor and closes the handle.
  std::unique_ptr<CDriverLibrary> library(new CDriverLibrary(handle));
  DriverExports& e = library->m_exports;
  // The || chain stops at the first missing export, so error names only that one and the later
  // fields stay null.
  if (!Find(handle, "AG_Init", e.AG_Init, error) || !Find(handle, "AG_GoStep", e.AG_GoStep, error) ||
      !Find(handle, "AG_BpInfo", e.AG_BpInfo, error) || !Find(handle, "AG_BreakFunc", e.AG_BreakFunc, error) ||
      !Find(handle, "AG_MemAcc", e.AG_MemAcc, error) || !Find(handle, "AG_MemAtt", e.AG_MemAtt, error) ||
      !Find(handle, "AG_RegAcc", e.AG_RegAcc, error) || !Find(handle, "AG_AllReg", e.AG_AllReg, error) ||
      !Find(handle, "AG_Serial", e.AG_Serial, error) || !Find(handle, "AG_HistFunc", e.AG_HistFunc, error) ||
      !Find(handle, "DllUv3Cap", e.DllUv3Cap, error) || !Find(handle, "EnumUv351", e.EnumUv351, error)) {
    return nullptr;
  }
  return library;
}

// Only objects built by Open exist, and Open builds one only after dlopen succeeded, so m_handle
// is non-null here.
CDriverLibrary::~CDriverLibrary() { ::dlclose(m_handle); }

}  // namespace benchhost
