// The presence check: token count, then the one token's device type.
#include "presence_check.h"

namespace kv::tokenforge {

TokenPresence CheckTokenPresence(KVContext& context) {
  // The context is zeroed first so that, on the early returns, CloseIfOpen sees handle 0 and
  // closes nothing.
  context = KVContext{};
  uint32_t count = 0;
  // With a null context, KVEnum only reports the count.
  KVEnum(nullptr, &count);
  if (count == 0) return TokenPresence::None;
  if (count > 1) return TokenPresence::MoreThanOne;
  // The count is reset to 1 so the second enumeration fills exactly one context.
  count = 1;
  KVEnum(&context, &count);
  KVOpen(&context);
  uint8_t type[4] = {};
  const uint32_t result = KVControl(&context, KV_GET_DEVICE_TYPE, nullptr, 0, type, sizeof type, nullptr);
  // A failed type read counts as not usable too. The device stays open either way, for the caller
  // to close.
  if (result != KV_S_SUCCESS || type[0] == KV_TOKEN_TYPE_PKI) return TokenPresence::NotUsable;
  return TokenPresence::OneUsable;
}

void CloseIfOpen(KVContext& context) {
  if (context.hLock != 0 && context.hLock != static_cast<KVHANDLE>(-1)) KVClose(&context);
}

QString PresenceNoticeText(TokenPresence presence) {
  switch (presence) {
    case TokenPresence::None:
      return QStringLiteral("没有找到一个KV520，请插入一个KV520到计算机中...");
    case TokenPresence::MoreThanOne:
      return QStringLiteral("找到不止一个KV520，本工具只能操作一个KV520，请拔除多余的KV520...");
    case TokenPresence::NotUsable:
      return QStringLiteral("找到一个KV520，但是锁类型是PKI锁，本工具操作加密锁或空锁，请换一个KV520...");
    case TokenPresence::OneUsable:
      break;
  }
  // OneUsable, and any value outside the switch, yields an empty text.
  return {};
}

}  // namespace kv::tokenforge
