// Server registration: the two scripts and the type library, applied to the registry
// stand-in in one locked update under the process's global locale.
#include "comshim/registration.h"

#include <clocale>
#include <cstdio>
#include <dlfcn.h>
#include <locale.h>

#include <map>
#include <string>

#include "automation/registry_script.h"
#include "automation/type_library_registration.h"
#include "comshim/ikv520.h"
#include "comshim/kv520_type_library.h"
#include "comshim/registration_scripts.h"
#include "platform/registry.h"

namespace kv::com {
namespace {

// Runs the registration under the process's global locale rather than one the calling
// thread may have set, and restores the thread's locale afterwards.
class GlobalLocaleScope {
 public:
  GlobalLocaleScope() : saved_(uselocale(LC_GLOBAL_LOCALE)) {}
  GlobalLocaleScope(const GlobalLocaleScope&) = delete;
  GlobalLocaleScope& operator=(const GlobalLocaleScope&) = delete;
  ~GlobalLocaleScope() {
    if (saved_ != static_cast<locale_t>(0)) uselocale(saved_);
  }

 private:
  locale_t saved_;
};

// The path of this module, as the dynamic loader loaded it.
std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[4096];
  if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
  return info.dli_fname;
}

HRESULT Update(bool registering) {
  GlobalLocaleScope locale;
  const std::map<std::string, std::string> variables{{"APPID", GuidToString(APPID_Comshim)}, {"MODULE", ModulePath()}};
  const auto mode = registering ? RegistryScriptMode::Register : RegistryScriptMode::Unregister;
  HRESULT result = S_OK;
  std::string error;
  const bool written = kv::platform::UpdateRegistry(
      kv::platform::RegistryFilePath(),
      [&](kv::platform::RegistryTree& tree) {
        if (registering) {
          if (!RunRegistryScript(tree, kAppIdScript, mode, variables, &error) ||
              !RunRegistryScript(tree, kKv520ClassScript, mode, variables, &error)) {
            result = E_UNEXPECTED;
            return false;
          }
          result = RegisterTypeLibrary(tree, ComshimTypeLibrary(), variables.at("MODULE"));
        } else {
          if (!RunRegistryScript(tree, kKv520ClassScript, mode, variables, &error)) {
            result = E_UNEXPECTED;
            return false;
          }
          result = UnregisterTypeLibrary(tree, ComshimTypeLibrary());
          if (Succeeded(result) && !RunRegistryScript(tree, kAppIdScript, mode, variables, &error)) {
            result = E_UNEXPECTED;
          }
        }
        return Succeeded(result);
      },
      &error);
  if (!written && Succeeded(result)) result = REGDB_E_WRITEREGDB;
  if (Failed(result) && !error.empty()) std::fprintf(stderr, "comshim: registration failed: %s\n", error.c_str());
  return result;
}

}  // namespace

HRESULT RegisterComshim() { return Update(true); }
HRESULT UnregisterComshim() { return Update(false); }

}  // namespace kv::com
