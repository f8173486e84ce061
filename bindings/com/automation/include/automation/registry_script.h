// Registration scripts: the text that says which registry keys and values a server adds
// when it registers and removes when it unregisters.
//
//   HKCR                                       root: HKCR, HKCU, HKLM or a full root name
//   {
//     NoRemove CLSID                           kept on unregistering
//     {
//       ForceRemove '%CLSID%' = s 'KV520 Class'   replaced whole on registering
//       {
//         InprocServer32 = s '%MODULE%'        a key and its default value
//         {
//           val ThreadingModel = s 'Apartment' a named value
//         }
//         'Programmable'                       an empty key
//       }
//     }
//   }
//
// Names are bare words or quoted with single quotes ('' inside stands for one quote);
// values are quoted strings. %NAME% in a quoted text is replaced by the variable NAME and
// %% by %. Registering creates every key and sets its values; unregistering deletes every
// key not marked NoRemove, with all it holds. A script that does not parse, or names an
// unknown variable, changes nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kv::com {

enum class RegistryScriptMode { Register, Unregister };

bool RunRegistryScript(kv::platform::RegistryTree& tree, std::string_view script, RegistryScriptMode mode,
                       const std::map<std::string, std::string>& variables, std::string* error);

}  // namespace kv::com
