// ITypeLib and ITypeInfo over constant descriptor tables.
#include "automation/static_type_library.h"

#include <string_view>

#include "automation/ansi_code_page.h"

namespace kv::com {
namespace {

// Only ASCII letters are folded, so u"Name" matches u"NAME" while other letters must match
// exactly. A null string equals nothing.
bool EqualsIgnoringCase(const OLECHAR* a, const OLECHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  auto fold = [](OLECHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - u'a' + u'A') : c; };
  for (; *a != u'\0' && *b != u'\0'; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  // After the loop at least one string has ended, and they match only if both have, so "Ab" does
  // not match "Abc".
  return *a == *b;
}

// Sets *out to a new BSTR of `text` when `out` is not null.
HRESULT PutName(BSTR* out, const OLECHAR* text) {
  if (out == nullptr) return S_OK;
  *out = SysAllocString(text);
  // A null result counts as a failure only when there was text to copy.
  return (*out == nullptr && text != nullptr) ? E_OUTOFMEMORY : S_OK;
}

// Converts the stored GBK bytes to a new BSTR. A missing help string sets null and returns S_OK.
HRESULT PutHelp(BSTR* out, const char* gbk) {
  if (out == nullptr) return S_OK;
  *out = nullptr;
  if (gbk == nullptr) return S_OK;
  *out = AnsiToOle(gbk);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

// There is one ITypeInfo per type, owned by the library's infos_. It keeps no count of its own:
// AddRef and Release go to the module's lock count, so it lives exactly as long as the library.
class StaticTypeLibrary::Info final : public ITypeInfo {
 public:
  // type_ refers into the constant table, and `index` is below typeCount because only the
  // library's constructor builds these.
  Info(StaticTypeLibrary& lib, UINT index) : lib_(lib), index_(index), type_(lib.description_.types[index]) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
      *ppv = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return lib_.locks_.Lock(); }
  ULONG Release() override { return lib_.locks_.Unlock(); }

  HRESULT GetTypeAttr(const TYPEATTR** attr) override {
    if (attr == nullptr) return E_POINTER;
    *attr = &type_.attr;
    return S_OK;
  }
  HRESULT GetFuncDesc(UINT index, const FUNCDESC** desc) override {
    if (desc == nullptr) return E_POINTER;
    // Indexes are checked against the counts in TYPEATTR, which must match the lengths of the
    // tables.
    if (index >= type_.attr.cFuncs) return TYPE_E_ELEMENTNOTFOUND;
    *desc = &type_.funcs[index];
    return S_OK;
  }
  HRESULT GetVarDesc(UINT index, const VARDESC** desc) override {
    if (desc == nullptr) return E_POINTER;
    if (index >= type_.attr.cVars) return TYPE_E_ELEMENTNOTFOUND;
    *desc = &type_.vars[index];
    return S_OK;
  }
  // A function wins over a variable with the same member id. Names beyond `max` are dropped, so a
  // function with 3 parameters and max 2 gives its own name and its first parameter's name, with
  // count 2.
  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_POINTER;
    *count = 0;
    std::vector<const OLECHAR*> found;
    if (const FUNCDESC* f = FindFunc(memid)) {
      found.push_back(f->name);
      for (SHORT i = 0; i < f->cParams; ++i) found.push_back(f->params[i].name);
    } else if (const VARDESC* v = FindVar(memid)) {
      found.push_back(v->name);
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    for (UINT i = 0; i < found.size() && i < max; ++i) {
      names[i] = SysAllocString(found[i]);
      *count = i + 1;
    }
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (count == 0) return E_INVALIDARG;
    if (names == nullptr || ids == nullptr) return E_POINTER;
    // Every id starts as DISPID_UNKNOWN, so unmatched names stay marked when the call fails.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const FUNCDESC* func = nullptr;
    for (WORD i = 0; i < type_.attr.cFuncs; ++i) {
      // The scan does not stop at a match, so the last function whose name matches wins.
      if (EqualsIgnoringCase(names[0], type_.funcs[i].name)) func = &type_.funcs[i];
    }
    if (func == nullptr) {
      for (WORD i = 0; i < type_.attr.cVars; ++i) {
        if (EqualsIgnoringCase(names[0], type_.vars[i].name)) ids[0] = type_.vars[i].memid;
      }
      // A variable matches only when it is the single name requested, since it has no parameters
      // to name.
      return (ids[0] != DISPID_UNKNOWN && count == 1) ? S_OK : DISP_E_UNKNOWNNAME;
    }
    ids[0] = func->memid;
    HRESULT hr = S_OK;
    for (UINT n = 1; n < count; ++n) {
      for (SHORT p = 0; p < func->cParams; ++p) {
        // A parameter's id is its zero-based position, so {"Find", "count"}, with count as the
        // second parameter, gives {Find's memid, 1}.
        if (EqualsIgnoringCase(names[n], func->params[p].name)) ids[n] = p;
      }
      // Every name is still tried, and the call fails if any stayed unknown.
      if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* helpString) override {
    const OLECHAR* n = nullptr;
    const char* help = nullptr;
    // MEMBERID_NIL selects the type's own name and help string.
    if (!Lookup(memid, n, help)) return TYPE_E_ELEMENTNOTFOUND;
    HRESULT hr = PutName(name, n);
    // The help string is produced only after the name succeeded.
    if (Succeeded(hr)) hr = PutHelp(helpString, help);
    return hr;
  }
  HRESULT GetHelpStringBytes(MEMBERID memid, const char** gbk) override {
    if (gbk == nullptr) return E_POINTER;
    const OLECHAR* n = nullptr;
    // *gbk may be set to null for a member without a help string; the call still returns S_OK.
    if (!Lookup(memid, n, *gbk)) return TYPE_E_ELEMENTNOTFOUND;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
    if (ref == nullptr) return E_POINTER;
    if (index >= type_.attr.cImplTypes) return TYPE_E_ELEMENTNOTFOUND;
    *ref = type_.implTypes[index];
    return S_OK;
  }
  // A reference is a type index in the library, so this is GetTypeInfo with its bounds check.
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override { return lib_.GetTypeInfo(ref, info); }
  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (lib == nullptr) return E_POINTER;
    *lib = &lib_;
    lib_.AddRef();
    if (index != nullptr) *index = index_;
    return S_OK;
  }

  // A linear scan by member id. It is public so that the library's FindFunc can resolve a function
  // by type index.
  const FUNCDESC* FindFunc(MEMBERID memid) const {
    for (WORD i = 0; i < type_.attr.cFuncs; ++i) {
      if (type_.funcs[i].memid == memid) return &type_.funcs[i];
    }
    return nullptr;
  }

 private:
  const VARDESC* FindVar(MEMBERID memid) const {
    for (WORD i = 0; i < type_.attr.cVars; ++i) {
      if (type_.vars[i].memid == memid) return &type_.vars[i];
    }
    return nullptr;
  }
  bool Lookup(MEMBERID memid, const OLECHAR*& name, const char*& help) const {
    if (memid == MEMBERID_NIL) {
      name = type_.name;
      help = type_.helpString;
    } else if (const FUNCDESC* f = FindFunc(memid)) {
      name = f->name;
      help = f->helpString;
    } else if (const VARDESC* v = FindVar(memid)) {
      name = v->name;
      help = v->helpString;
    } else {
      return false;
    }
    return true;
  }

  StaticTypeLibrary& lib_;
  UINT index_;
  const TypeDescription& type_;
};

StaticTypeLibrary::StaticTypeLibrary(const LibraryDescription& description, ModuleLockCount& locks)
    : description_(description), locks_(locks) {
  // Every Info is built once, up front, and each holds a reference to this object, so GetTypeInfo
  // hands out stable pointers.
  for (UINT i = 0; i < description_.typeCount; ++i) infos_.push_back(std::make_unique<Info>(*this, i));
}

StaticTypeLibrary::~StaticTypeLibrary() = default;

HRESULT StaticTypeLibrary::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ITypeLib) {
    *ppv = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// References only count module locks. No release deletes the library; its owner destroys it.
ULONG StaticTypeLibrary::AddRef() { return locks_.Lock(); }
ULONG StaticTypeLibrary::Release() { return locks_.Unlock(); }

UINT StaticTypeLibrary::GetTypeInfoCount() { return description_.typeCount; }

HRESULT StaticTypeLibrary::GetTypeInfo(UINT index, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
  *info = infos_[index].get();
  (*info)->AddRef();
  return S_OK;
}

HRESULT StaticTypeLibrary::GetTypeInfoType(UINT index, TYPEKIND* kind) {
  if (kind == nullptr) return E_POINTER;
  // The kind is read straight from the table, without going through an Info.
  if (index >= description_.typeCount) return TYPE_E_ELEMENTNOTFOUND;
  *kind = description_.types[index].attr.typekind;
  return S_OK;
}

HRESULT StaticTypeLibrary::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // Enumerations carry GUID_NULL, so a null GUID is refused rather than matching the first
  // enumeration.
  if (guid == GUID_NULL) return TYPE_E_ELEMENTNOTFOUND;
  for (UINT i = 0; i < description_.typeCount; ++i) {
    // The first type with the GUID wins.
    if (description_.types[i].attr.guid == guid) return GetTypeInfo(i, info);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT StaticTypeLibrary::GetLibAttr(const TLIBATTR** attr) {
  if (attr == nullptr) return E_POINTER;
  *attr = &description_.attr;
  return S_OK;
}

HRESULT StaticTypeLibrary::GetDocumentation(INT index, BSTR* name, BSTR* helpString) {
  // -1 selects the library's own name and help string.
  if (index == -1) {
    HRESULT hr = PutName(name, description_.name);
    return Succeeded(hr) ? PutHelp(helpString, description_.helpString) : hr;
  }
  // Negative indexes other than -1 are refused before the unsigned comparison.
  if (index < 0 || static_cast<UINT>(index) >= description_.typeCount) return TYPE_E_ELEMENTNOTFOUND;
  return infos_[index]->GetDocumentation(MEMBERID_NIL, name, helpString);
}

const FUNCDESC* StaticTypeLibrary::FindFunc(UINT typeIndex, MEMBERID memid) const {
  // An index past the last type gives null, as does an unknown member id.
  return typeIndex < infos_.size() ? infos_[typeIndex]->FindFunc(memid) : nullptr;
}

}  // namespace kv::com
