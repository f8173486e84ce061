// The class object of CLSID_KV520.
#pragma once

#include "automation/unknown.h"

namespace kv::com {

// The module's one factory; references to it hold the module.
IClassFactory& Kv520ClassFactory();

}  // namespace kv::com
