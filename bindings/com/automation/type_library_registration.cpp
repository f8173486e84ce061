// Type library registration keys.
#include "automation/type_library_registration.h"

#include <cstdio>
#include <filesystem>

#include "automation/ansi_code_page.h"
#include "platform/text_codec.h"

namespace kv::com {
namespace {

// Every key these functions write or delete starts with this root and uses backslash separators,
// e.g. "HKEY_CLASSES_ROOT\\TypeLib\\{guid}\\1.0".
const std::string kClassesRoot = "HKEY_CLASSES_ROOT";

// Both version numbers are printed in hexadecimal, so major 10, minor 2 gives "a.2". Two WORDs
// need at most 4 digits each, plus the dot and terminator, so 16 chars is enough.
std::string VersionText(const TLIBATTR& attr) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x", attr.wMajorVerNum, attr.wMinorVerNum);
  return text;
}

// A null BSTR becomes an empty string. The text goes through the 8-bit code page with OleToAnsi
// first, and GbkToUtf8 then turns those bytes into UTF-8.
std::string Utf16ToUtf8(BSTR text) {
  return kv::platform::GbkToUtf8(OleToAnsi(std::u16string_view(text == nullptr ? u"" : text, SysStringLen(text))));
}

// Calls `fn(info, attr)` for every automation interface of the library.
template <class Fn>
HRESULT ForEachInterface(ITypeLib& lib, Fn fn) {
  // Stops at the first GetTypeInfo or GetTypeAttr failure and returns that code. Callbacks already
  // made for earlier types are not undone, so a registration can be left partly written.
  for (UINT i = 0; i < lib.GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    HRESULT hr = lib.GetTypeInfo(i, info.Put());
    if (Failed(hr)) return hr;
    const TYPEATTR* attr = nullptr;
    hr = info->GetTypeAttr(&attr);
    if (Failed(hr)) return hr;
    // Dispinterfaces always count. Plain interfaces count only when flagged for OLE automation.
    // Coclasses and enumerations are skipped, so for ComshimLib only IKV520 reaches `fn`.
    const bool automation = (attr->typekind == TKIND_DISPATCH) ||
                            (attr->typekind == TKIND_INTERFACE && (attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) != 0);
    if (automation) fn(*info.Get(), *attr);
  }
  // Also S_OK when the library has no automation interface at all.
  return S_OK;
}

}  // namespace

// Writes the library's TypeLib version key, then one Interface key per automation interface. It
// returns the first failure from reading the library's attributes or documentation; the results of
// the SetValue calls are not checked.
HRESULT RegisterTypeLibrary(kv::platform::RegistryTree& tree, ITypeLib& lib, const std::string& modulePath) {
  const TLIBATTR* libAttr = nullptr;
  HRESULT hr = lib.GetLibAttr(&libAttr);
  if (Failed(hr)) return hr;
  BStr help;
  // Index -1 asks for the library's own documentation; only the help string is requested, not the
  // name.
  hr = lib.GetDocumentation(-1, nullptr, help.Put());
  if (Failed(hr)) return hr;

  const std::string libId = GuidToString(libAttr->guid);
  const std::string version = VersionText(*libAttr);
  const std::string key = kClassesRoot + "\\TypeLib\\" + libId + "\\" + version;
  tree.SetValue(key, "", Utf16ToUtf8(help.Get()));
  // Follows the TypeLib layout <version>\<lcid>\<platform>: locale 0, platform "linux", value the
  // module path.
  tree.SetValue(key + "\\0\\linux", "", modulePath);
  tree.SetValue(key + "\\FLAGS", "", "0");
  // HELPDIR is the module's directory, e.g. "/opt/kv/libkv.so" gives "/opt/kv".
  tree.SetValue(key + "\\HELPDIR", "", std::filesystem::path(modulePath).parent_path().string());

  return ForEachInterface(lib, [&](ITypeInfo& info, const TYPEATTR& attr) {
    BStr name;
    // The result of this call is not checked; a null name is stored as an empty default value
    // through Utf16ToUtf8.
    info.GetDocumentation(MEMBERID_NIL, name.Put(), nullptr);
    const std::string iface = kClassesRoot + "\\Interface\\" + GuidToString(attr.guid);
    tree.SetValue(iface, "", Utf16ToUtf8(name.Get()));
    // Links the interface back to its library: the id as the default value, the version as a named
    // "Version" value.
    tree.SetValue(iface + "\\TypeLib", "", libId);
    tree.SetValue(iface + "\\TypeLib", "Version", version);
  });
}

// Removes only this version of the library. The GUID key is removed only once no version subkey is
// left, so other versions registered side by side survive.
HRESULT UnregisterTypeLibrary(kv::platform::RegistryTree& tree, ITypeLib& lib) {
  const TLIBATTR* libAttr = nullptr;
  HRESULT hr = lib.GetLibAttr(&libAttr);
  if (Failed(hr)) return hr;
  const std::string libKey = kClassesRoot + "\\TypeLib\\" + GuidToString(libAttr->guid);
  tree.DeleteKey(libKey + "\\" + VersionText(*libAttr));
  if (tree.HasKey(libKey) && tree.SubKeys(libKey).empty()) tree.DeleteKey(libKey);
  // Interface keys are deleted for every automation interface, whether or not they were registered
  // before.
  return ForEachInterface(lib, [&](ITypeInfo&, const TYPEATTR& attr) {
    tree.DeleteKey(kClassesRoot + "\\Interface\\" + GuidToString(attr.guid));
  });
}

}  // namespace kv::com
