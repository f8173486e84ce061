// Token search, the first token's lifetime and the failure text.
#include "tokenforge/pages/token_access.h"

#include <algorithm>

namespace kv::tokenforge {

// Enumerating with no context buffer asks only for the count. Insufficient buffer means at least
// one token was found, and the call returns nullopt with the count in *count so the caller can go
// on. Success means no token was found, and any other code becomes a failure of the search.
std::optional<ActionResult> CheckTokensPresent(const DeviceApi& api, uint32_t* count) {
  *count = 0;
  const uint32_t result = api.Enum(nullptr, count);
  if (result == KV_E_INSUFFICIENT_BUFFER) return std::nullopt;
  if (result == KV_S_SUCCESS) return ActionResult{false, "未找到加密锁"};
  return ActionResult::Failed("查找加密锁", result);
}

uint32_t FirstToken::Open(uint32_t count) {
  // At least one context is allocated, so data() points at a real element even when count is 0.
  contexts_.assign(std::max<uint32_t>(count, 1), KVContext{});
  uint32_t found = count;
  // found is a copy, so the caller's count is not changed. Only the first context is opened, and
  // opened_ is set only when the open succeeds.
  if (uint32_t result = api_.Enum(contexts_.data(), &found); result != KV_S_SUCCESS) return result;
  const uint32_t result = api_.Open(contexts_.data());
  opened_ = result == KV_S_SUCCESS;
  return result;
}

// Close calls the library only after a successful Open; a second Close does nothing.
void FirstToken::Close() {
  if (opened_) api_.Close(contexts_.data());
  opened_ = false;
}

}  // namespace kv::tokenforge
