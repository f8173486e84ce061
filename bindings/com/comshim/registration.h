// Registering and unregistering the server in the registry stand-in.
#pragma once

#include "automation/hresult.h"

namespace kv::com {

// Writes the AppID, the class, its ProgIDs and the type library; the registry file is
// kv::platform::RegistryFilePath(). A registry file that cannot be read, parsed or written
// gives REGDB_E_WRITEREGDB (with the reason on standard error) and is left as it was.
HRESULT RegisterComshim();
// Removes the class and type library entries, then the AppID entries.
HRESULT UnregisterComshim();

}  // namespace kv::com
