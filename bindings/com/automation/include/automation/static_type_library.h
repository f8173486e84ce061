// A type library over constant descriptor tables: the ITypeLib and ITypeInfo objects a
// module hands out for the types it describes. References to them hold the module.
#pragma once

#include <memory>
#include <vector>

#include "automation/module_lock.h"
#include "automation/type_info.h"

namespace kv::com {

struct TypeDescription {
  const OLECHAR* name;
  const char* helpString;  // GBK
  TYPEATTR attr;           // attr.cFuncs, cVars and cImplTypes count the tables below
  const FUNCDESC* funcs;
  const VARDESC* vars;
  const HREFTYPE* implTypes;  // for a class: the interfaces it implements
};

struct LibraryDescription {
  const OLECHAR* name;
  const char* helpString;  // GBK
  TLIBATTR attr;
  const TypeDescription* types;
  UINT typeCount;
};

class StaticTypeLibrary final : public ITypeLib {
 public:
  StaticTypeLibrary(const LibraryDescription& description, ModuleLockCount& locks);
  StaticTypeLibrary(const StaticTypeLibrary&) = delete;
  StaticTypeLibrary& operator=(const StaticTypeLibrary&) = delete;
  ~StaticTypeLibrary();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  UINT GetTypeInfoCount() override;
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override;
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override;
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override;
  HRESULT GetLibAttr(const TLIBATTR** attr) override;
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* helpString) override;

  const LibraryDescription& Description() const { return description_; }
  // The function of the type at `typeIndex` with dispatch identifier `memid`, or null.
  const FUNCDESC* FindFunc(UINT typeIndex, MEMBERID memid) const;

 private:
  class Info;
  const LibraryDescription& description_;
  ModuleLockCount& locks_;
  std::vector<std::unique_ptr<Info>> infos_;
};

}  // namespace kv::com
