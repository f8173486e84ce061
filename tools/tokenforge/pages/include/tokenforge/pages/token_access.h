// What every page does around its own device calls: count the tokens, open the first one,
// close it whatever happens, and word a failure the way every Tokenforge message does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tokenforge/pages/device_api.h"

namespace kv::tokenforge {

// What a page action ends with: the message to show (none when empty).
struct ActionResult {
  bool succeeded = false;
  std::string message;  // UTF-8
};

// "%s操作失败, 错误信息：%s!" with the operation and the library's text of `code`.
std::string OperationFailedText(const DeviceApi& api, const std::string& operation, uint32_t code);

// Counts the tokens with KVEnum and a NULL array. Empty when tokens are present; otherwise
// the message that ends the action ("未找到加密锁", or the failure of "查找加密锁").
std::string CheckTokensPresent(const DeviceApi& api, uint32_t* count);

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
