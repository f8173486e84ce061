// A client of libcomshim.so as an application would be: it loads the module with dlopen,
// finds its exports and creates KV520 objects through the class object. Helpers build the
// VARIANT byte buffers and Invoke calls that scripting clients make.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/dispatch.h"
#include "automation/type_info.h"
#include "comshim/ikv520.h"

namespace comshim_test {

using namespace kv::com;

class ComshimModule {
 public:
  ComshimModule();
  ComshimModule(const ComshimModule&) = delete;
  ComshimModule& operator=(const ComshimModule&) = delete;
  ~ComshimModule();

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }

  DllGetClassObjectFn GetClassObject = nullptr;
  DllCanUnloadNowFn CanUnloadNow = nullptr;
  DllRegisterServerFn RegisterServer = nullptr;
  DllUnregisterServerFn UnregisterServer = nullptr;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// Loads the module for each test and checks afterwards that the test released every
// object, class object and type description it got (the module could unload).
class ComshimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ComPtr<IClassFactory> Factory();
  ComPtr<IKV520> NewObject();

  ComshimModule module_;
};

// A VARIANT holding a new one-dimensional array of `count` elements of `vt`; byte arrays
// are filled with 0, 1, 2, ...
void MakeArray(VARIANT* v, VARTYPE vt, ULONG count);

// The dispatch identifier of a member name, through GetIDsOfNames.
DISPID DispIdOf(IDispatch* object, const char16_t* name);

// Invokes a member by name with arguments given first to last (Invoke wants them last
// first). `result` may be null.
HRESULT InvokeByName(IDispatch* object, const char16_t* name, WORD flags, std::vector<VARIANT> args,
                     VARIANT* result = nullptr, UINT* argErr = nullptr);

VARIANT LongArg(LONG value);
VARIANT BstrRef(BSTR* s);    // VT_BYREF|VT_BSTR
VARIANT VariantRef(VARIANT* v);  // VT_BYREF|VT_VARIANT
VARIANT LongRef(LONG* p);    // VT_BYREF|VT_I4

// The text of a BSTR as UTF-8.
std::string Utf8Of(BSTR s);
// The GBK bytes of a UTF-8 text.
std::string Gbk(const char* utf8);

}  // namespace comshim_test
