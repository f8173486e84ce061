// The registration scripts of the server's AppID and of the class KV520 (see
// automation/registry_script.h for their form). Variables: APPID, MODULE.
#pragma once

namespace kv::com {

extern const char* const kAppIdScript;
extern const char* const kKv520ClassScript;

}  // namespace kv::com
