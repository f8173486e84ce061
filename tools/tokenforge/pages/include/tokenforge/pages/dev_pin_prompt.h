// The developer-PIN prompt the download and key pages use unless told otherwise.
#pragma once

#include "tokenforge/pages/device_api.h"

namespace kv::tokenforge {

DevPinPrompt DefaultDevPinPrompt();

}  // namespace kv::tokenforge
