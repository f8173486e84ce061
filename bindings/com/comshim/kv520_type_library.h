// The module's one type library and the lock count that keeps the module loaded.
#pragma once

#include "automation/module_lock.h"
#include "automation/static_type_library.h"

namespace kv::com {

ModuleLockCount& ComshimModuleLocks();
StaticTypeLibrary& ComshimTypeLibrary();
// Index of IKV520 in the library.
UINT Kv520InterfaceTypeIndex();

}  // namespace kv::com
