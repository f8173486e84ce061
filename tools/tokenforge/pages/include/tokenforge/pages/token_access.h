// What every page does around its own device calls: count the tokens, open the first one
// and close it whatever happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tokenforge/pages/device_api.h"

namespace kv::tokenforge {

// A device call that failed an operation: the page shows it as "<operation>操作失败,
// 错误信息：<the code's text>!".
struct DeviceFailure {
  std::string operation;  // UTF-8
  uint32_t code = KV_S_SUCCESS;
  bool operator==(const DeviceFailure&) const = default;
};

// What a page action ends with: a device failure, or else the message to show (none when
// empty).
struct ActionResult {
  bool succeeded = false;
  std::string message;  // UTF-8
  std::optional<DeviceFailure> failure = std::nullopt;

  static ActionResult Failed(const char* operation, uint32_t code) { return {false, {}, DeviceFailure{operation, code}}; }
};

// Counts the tokens with KVEnum and a NULL array. Nothing when tokens are present;
// otherwise what ends the action ("未找到加密锁", or the failure of "查找加密锁").
std::optional<ActionResult> CheckTokensPresent(const DeviceApi& api, uint32_t* count);

// The first enumerated token, opened for one action and closed when the object goes.
class FirstToken {
 public:
  explicit FirstToken(const DeviceApi& api) : api_(api) {}
  ~FirstToken() { Close(); }
  FirstToken(const FirstToken&) = delete;
  FirstToken& operator=(const FirstToken&) = delete;

  // Zeroes `count` contexts, enumerates into them and opens the first.
  uint32_t Open(uint32_t count);
  KVContext* Context() { return contexts_.data(); }
  // KVClose when the token was opened; later calls do nothing.
  void Close();

 private:
  const DeviceApi& api_;
  std::vector<KVContext> contexts_;
  bool opened_ = false;
};

}  // namespace kv::tokenforge
