// The pages' developer-PIN prompt: Tokenforge's plain prompt.
#include "tokenforge/pages/dev_pin_prompt.h"

namespace kv::tokenforge {

DevPinPrompt DefaultDevPinPrompt() {
  return [](KVContext*) -> uint32_t { return KV_E_DEVPIN_NOT_CHECK; };
}

}  // namespace kv::tokenforge
