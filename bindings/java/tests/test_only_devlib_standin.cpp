// TEST BUILD ONLY, TEMPORARY. Enumeration and open for the Java tests without a token: it
// answers as the library does when no token is present and no slot has been opened; every
// other device function is the device library's own. It is linked into the test copy
// `jbridge_standin` only, never into the product library; delete it and that target once
// the Java tests run against kvtokend.
//
// KVEnum reports as many tokens as JBRIDGE_STANDIN_TOKENS says (none by default), so that
// the enumeration cases run now; those tokens cannot be opened.
#include <cstdlib>
#include <cstring>

#include "kv520_32.h"

namespace {

constexpr uint32_t kSlots = 128;

// No slot is ever open here, so every context is rejected like an unopened one.
uint32_t UnopenedContext(const KVContext* context) {
  return context == nullptr ? KV_E_INVALID_PARAMETER : KV_E_INVALID_CONTEXT;
}

}  // namespace

extern "C" {

uint32_t KVEnum(KVContext* contexts, uint32_t* count) {
  if (count == nullptr) return KV_E_INVALID_PARAMETER;
  const char* setting = std::getenv("JBRIDGE_STANDIN_TOKENS");
  const unsigned long tokens = setting == nullptr ? 0 : std::strtoul(setting, nullptr, 10);
  const uint32_t found = tokens < kSlots ? static_cast<uint32_t>(tokens) : kSlots;
  if (found > 0 && contexts != nullptr && *count >= found) {
    std::memset(contexts, 0, found * sizeof(KVContext));
    for (uint32_t i = 0; i < found; ++i) contexts[i].dwIndex = i;
    *count = found;
    return KV_S_SUCCESS;
  }
  *count = found;
  return found > 0 ? KV_E_INSUFFICIENT_BUFFER : KV_S_SUCCESS;
}

uint32_t KVOpen(KVContext* context) {
  if (context == nullptr) return KV_E_INVALID_PARAMETER;
  if ((context->dwIndex & 0xFF) >= kSlots) return KV_E_INVALID_CONTEXT;
  return KV_E_KEY_REMOVED;  // the slot names no device
}

uint32_t KVClose(KVContext* context) { return UnopenedContext(context); }

}  // extern "C"
