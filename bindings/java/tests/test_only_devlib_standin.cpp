// TEST BUILD ONLY, TEMPORARY. The device library does not have these 13 functions yet; this
// file lets the Java tests load a complete copy of libjbridge.so until it does. It answers
// as the library does when no token is present and no slot has been opened. It is linked
// into the test copy `jbridge_standin` only, never into the product library; delete it and
// that target as soon as devlib provides the functions.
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

uint32_t KVCreateDir(KVContext* context, const char*, uint32_t, uint32_t) {
  return UnopenedContext(context);
}

uint32_t KVChangeDir(KVContext* context, const char*) { return UnopenedContext(context); }

uint32_t KVEraseDir(KVContext* context, const char*) { return UnopenedContext(context); }

uint32_t KVCreateFile(KVContext* context, const char*, uint32_t, uint32_t) {
  return UnopenedContext(context);
}

uint32_t KVWriteFile(KVContext* context, const char*, uint32_t, const uint8_t*, uint32_t) {
  return UnopenedContext(context);
}

uint32_t KVExecute(KVContext* context, const char*, const uint8_t*, uint32_t, uint8_t*, uint32_t,
                   uint32_t*) {
  return UnopenedContext(context);
}

uint32_t KVVerifyPin(KVContext* context, const uint8_t*, uint32_t, uint32_t) {
  return UnopenedContext(context);
}

uint32_t KVChangePin(KVContext* context, const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                     uint32_t, uint32_t) {
  return UnopenedContext(context);
}

uint32_t KVGenRsaKey(KVContext* context, uint32_t, uint32_t, const char*, const char*, uint8_t*,
                     uint32_t*, uint8_t*, uint32_t*) {
  return UnopenedContext(context);
}

uint32_t KVControl(KVContext* context, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t,
                   uint32_t*) {
  return UnopenedContext(context);
}

}  // extern "C"
