// The token section: every token the device library finds, opened in turn.
#include <vector>

#include "kv520_32.h"
#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

constexpr uint32_t kFirstCount = 32;
constexpr uint32_t kMaxDevices = 128;  // the library's slot table

// Enumerates into a list that grows to the count the library asks for, so that more
// than 32 tokens are all counted and listed.
std::vector<KVContext> EnumerateTokens() {
  std::vector<KVContext> contexts(kFirstCount);
  uint32_t count = kFirstCount;
  uint32_t result = KVEnum(contexts.data(), &count);
  if (result == KV_E_INSUFFICIENT_BUFFER && count > kFirstCount && count <= kMaxDevices) {
    contexts.assign(count, KVContext{});
    result = KVEnum(contexts.data(), &count);
  }
  if (result != KV_S_SUCCESS || count > contexts.size()) return {};
  contexts.resize(count);
  return contexts;
}

std::string TokenLines(KVContext& context) {
  std::string text;
  uint8_t answer[256] = {};
  uint32_t length = 0;
  if (KVControl(&context, KV_GET_DEVICE_TYPE, nullptr, 0, answer, sizeof answer, &length) == KV_S_SUCCESS)
    text += std::string("\t\t设备类型\t\t:") + DeviceTypeText(answer[0]) + "\r\n";
  const uint8_t* id = context.bID;
  text += Format("\t\t硬件ID\t\t:%02x %02x %02x %02x %02x %02x %02x %02x(十六进制,左端为低字节)\r\n", id[0], id[1], id[2],
                 id[3], id[4], id[5], id[6], id[7]);
  text += Format("\t\t客户号\t\t:0x%08x\r\n", context.dwCustomer);
  text += Format("\t\tCOS版本\t\t:%u.%02u\r\n", context.dwVersion >> 8 & 0xFF, context.dwVersion & 0xFF);
  length = 0;
  if (KVControl(&context, KV_GET_MANUFACTURE_DATE, nullptr, 0, answer, sizeof answer, &length) == KV_S_SUCCESS)
    text += Format("\t\t生产日期\t\t:%02d年%02d月%02d日 %02d:%02d:%02d\r\n", answer[0], answer[1], answer[2], answer[3],
                   answer[4], answer[5]);
  length = 0;
  if (KVControl(&context, KV_GET_DEVICE_USABLE_SPACE, nullptr, 0, answer, sizeof answer, &length) == KV_S_SUCCESS) {
    const uint32_t space = uint32_t{answer[0]} | uint32_t{answer[1]} << 8 | uint32_t{answer[2]} << 16 |
                           uint32_t{answer[3]} << 24;
    text += Format("\t\t卡片可用空间\t:%0.1fK", space / 1024.0);
  }
  return text;
}

}  // namespace

const char* DeviceTypeText(uint8_t type) {
  switch (type) {
    case KV_TOKEN_TYPE_PKI:
      return "身份认证锁";
    case KV_TOKEN_TYPE_DONGLE:
      return "加密锁";
    case KV_TOKEN_TYPE_EMPTY:
      return "空锁";
    default:
      return "未知类型";
  }
}

void GetDeviceReport(std::string& out) {
  std::vector<KVContext> tokens = EnumerateTokens();
  out = Format("设备数量：\t%zu\r\n", tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    out += Format("\r\n设备%zu:", i);
    if (KVOpen(&tokens[i]) != KV_S_SUCCESS) {
      // An open can fail after the device and its channel were taken: give them back.
      KVClose(&tokens[i]);
      out += "\t\t打开失败！\r\n\r\n";
      continue;
    }
    out += TokenLines(tokens[i]);
    out += "\r\n";
    KVClose(&tokens[i]);
  }
}

}  // namespace kv::sysprobe
