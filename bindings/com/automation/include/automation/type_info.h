// Type information: a type library holding type descriptions (classes, interfaces,
// enumerations), each with its members, parameters, values and help strings.
//
// Descriptors are constant data that live as long as the module describing them, so they
// are handed out as pointers and never released.
//
// ITypeInfo and ITypeLib are this layer's own: they offer what a client of an automation
// server needs to read (descriptions, names, help strings), so they have identifiers of
// their own.
//
// Help strings are stored as bytes in the kit's 8-bit code page (GBK), exactly as the C
// interfaces hand out text; GetDocumentation returns them as BSTRs, converted from GBK to
// UTF-16 like every string of the automation interface.
#pragma once

#include <cstddef>

#include "automation/bstr.h"
#include "automation/dispatch.h"
#include "automation/unknown.h"

namespace kv::com {

class ITypeLib;

inline constexpr IID IID_ITypeInfo{0x4917A06A, 0x65AC, 0x410B,
                                   {0x8C, 0x22, 0x66, 0x25, 0x34, 0xF9, 0x5F, 0xDE}};
inline constexpr IID IID_ITypeLib{0xB0ADCE16, 0x56B7, 0x49D4,
                                  {0x8B, 0x57, 0xE6, 0xEA, 0x34, 0x6A, 0x68, 0x70}};

enum TYPEKIND : int { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };

enum : WORD {
  TYPEFLAG_FCANCREATE = 0x0002,
  TYPEFLAG_FDUAL = 0x0040,
  TYPEFLAG_FNONEXTENSIBLE = 0x0080,
  TYPEFLAG_FOLEAUTOMATION = 0x0100,
  TYPEFLAG_FDISPATCHABLE = 0x1000,
};

enum : USHORT {
  PARAMFLAG_FIN = 0x1,
  PARAMFLAG_FOUT = 0x2,
  PARAMFLAG_FRETVAL = 0x8,
};

enum INVOKEKIND : int { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2 };

// Index of a type in its library, used to refer from one type to another.
using HREFTYPE = ULONG;
inline constexpr HREFTYPE HREFTYPE_NONE = 0xFFFFFFFF;

// A parameter's type: `vt` (VT_USERDEFINED for one of the library's enumerations, named by
// `hreftype`), reached through `pointerLevels` pointers.
struct TYPEDESC {
  VARTYPE vt;
  USHORT pointerLevels;
  HREFTYPE hreftype;
};

struct PARAMDESC {
  const OLECHAR* name;
  TYPEDESC type;
  USHORT flags;  // PARAMFLAG_*
};

struct FUNCDESC {
  MEMBERID memid;
  const OLECHAR* name;
  INVOKEKIND invkind;
  const PARAMDESC* params;
  SHORT cParams;
  SHORT oVft;  // byte offset of the function in the interface's vtable
  VARTYPE returnType;
  const char* helpString;  // GBK
};

// An enumeration member.
struct VARDESC {
  MEMBERID memid;
  const OLECHAR* name;
  LONG value;
  const char* helpString;  // GBK
};

struct TYPEATTR {
  GUID guid;  // GUID_NULL for enumerations
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;  // bytes of the vtable, for interfaces
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wTypeFlags;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(const TYPEATTR** attr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, const FUNCDESC** desc) = 0;
  virtual HRESULT GetVarDesc(UINT index, const VARDESC** desc) = 0;
  // The member's name followed by its parameters' names, at most `max` of them.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) = 0;
  // Case-insensitive, like IDispatch::GetIDsOfNames.
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // Name and help string of a member, or of the type itself for MEMBERID_NIL. Either
  // out-pointer may be null.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* helpString) = 0;
  // The help string's GBK bytes as stored.
  virtual HRESULT GetHelpStringBytes(MEMBERID memid, const char** gbk) = 0;
  // The types a class implements (its interfaces), and the type a reference names.
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;

 protected:
  ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
 public:
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(const TLIBATTR** attr) = 0;
  // Name and help string of the type at `index`, or of the library itself for -1.
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* helpString) = 0;

 protected:
  ~ITypeLib() = default;
};

}  // namespace kv::com
