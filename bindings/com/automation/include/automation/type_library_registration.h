// Registering a type library: where its module is, under HKEY_CLASSES_ROOT\TypeLib\{LIBID},
// and every automation interface it describes under HKEY_CLASSES_ROOT\Interface\{IID}.
//
//   TypeLib\{LIBID}\<major>.<minor>             @ = the library's help string
//   TypeLib\{LIBID}\<major>.<minor>\0\linux     @ = the module's path
//   TypeLib\{LIBID}\<major>.<minor>\FLAGS       @ = "0"
//   TypeLib\{LIBID}\<major>.<minor>\HELPDIR     @ = the module's folder
//   Interface\{IID}                             @ = the interface's name
//   Interface\{IID}\TypeLib                     @ = {LIBID}, Version = "<major>.<minor>"
#pragma once

#include <string>

#include "automation/type_info.h"
#include "platform/registry.h"

namespace kv::com {

HRESULT RegisterTypeLibrary(kv::platform::RegistryTree& tree, ITypeLib& lib, const std::string& modulePath);

// Removes what RegisterTypeLibrary added; the library's key goes too once no version is left.
HRESULT UnregisterTypeLibrary(kv::platform::RegistryTree& tree, ITypeLib& lib);

}  // namespace kv::com
