// KVFormatErrorMessage: every code's text, byte-exact in GBK, and the buffer rules.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kv520_32.h"
#include "platform/text_codec.h"

namespace {

// Formats `code` into a 128-byte buffer and returns the text up to its zero, recording a failure
// unless the call succeeds; every expected text must therefore fit in 127 bytes.
std::string Format(uint32_t code) {
  char buf[128];
  EXPECT_EQ(KVFormatErrorMessage(code, buf, sizeof buf), KV_S_SUCCESS) << std::hex << code;
  return buf;
}

// Pairs a code with its text in UTF-8 so the table stays readable; the test converts the text
// before comparing.
struct Case {
  uint32_t code;
  const char* utf8;
};

// Texts as a person reads them; the library must hand out their GBK bytes.
const Case kCases[] = {
    {0x00000000, "操作成功"},
    {0xF0000001, "设备未连接，或者被移除"},
    {0xF0000002, "参数错误"},
    {0xF0000003, "通讯错误，例如数据传输超时"},
    {0xF0000004, "缓冲区空间不足"},
    {0xF0000005, "没有找到设备列表"},
    {0xF0000006, "开发商口令没有验证"},
    {0xF0000007, "用户口令没有验证"},
    {0xF0000008, "RSA文件格式错误"},
    {0xF0000009, "目录没有找到"},
    {0xF000000A, "访问被拒绝"},
    {0xF000000B, "产品已经初始化"},
    {0xF000000C, "密码不正确"},
    {0xF000000D, "指定的目录空间大小不够"},
    {0xF000000E, "文件已存在"},
    {0xF000000F, "功能不支持或尚未建立文件系统"},
    {0xF0000010, "未找到指定的文件"},
    {0xF0000011, "卡已经被打开"},
    {0xF0000012, "目录已存在"},
    {0xF0000013, "虚拟机内存地址溢出"},
    {0xF0000014, "虚拟机错误的指针"},
    {0xF0000015, "常规文件系统错误"},
    {0xF0000016, "文件偏移量超出文件大小"},
    {0xF0000017, "文件类型不匹配"},
    {0xF0000018, "PIN码锁死"},
    {0xF0000019, "KVContext 参数错误"},
    {0xF000001A, "另一个程序正在使用此文件，进程无法访问"},
    {0xF000001B, "未知的错误"},
    {0xF000001C, "未知错误"},
    {0xF00000FF, "未知错误"},
    {0xFFFFFFFF, "未知错误"},
    {0xF0000C00, "密码错误,剩余次数0"},
    {0xF0000C05, "密码错误,剩余次数5"},
    {0xF0000CFF, "密码错误,剩余次数255"},
    // Raw status words the library passes through are neither success nor a named
    // failure, whatever their low byte.
    {0x00006E00, "未知错误"},
    {0x00006D00, "未知错误"},
    {0x00006A00, "未知错误"},
    {0x00006A90, "未知错误"},
    {0x00006D0F, "未知错误"},
    {0x00000001, "未知错误"},
    {0xF0000101, "未知错误"},
};

TEST(KVFormatErrorMessage, EveryCodeGivesItsGbkText) {
  for (const Case& c : kCases) {
    // A text that cannot be converted means the table is broken, so the assertion stops the loop
    // rather than comparing against nothing.
    auto expected = kv::platform::Utf8ToGbk(c.utf8);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(Format(c.code), *expected) << std::hex << c.code;
  }
}

TEST(KVFormatErrorMessage, BufferMustHoldTextAndTerminator) {
  const std::string text = *kv::platform::Utf8ToGbk("参数错误");
  char buf[64];
  // Filling with 'x' shows exactly which bytes each call writes.
  std::memset(buf, 'x', sizeof buf);

  // Exactly as long as the text: no room for the zero, nothing written.
  EXPECT_EQ(KVFormatErrorMessage(KV_E_INVALID_PARAMETER, buf, text.size()), KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, 'x'));

  EXPECT_EQ(KVFormatErrorMessage(KV_E_INVALID_PARAMETER, buf, text.size() + 1), KV_S_SUCCESS);
  EXPECT_EQ(std::string(buf), text);
  // Four characters of two GBK bytes each give 8 bytes, so a length of 9 fills buf[0] to buf[8];
  // buf[9] must still be 'x', showing nothing was written past the terminator.
  EXPECT_EQ(buf[text.size() + 1], 'x');

  // A null buffer counts as too small whatever length comes with it, and so does a length of zero.
  EXPECT_EQ(KVFormatErrorMessage(KV_E_INVALID_PARAMETER, nullptr, 128), KV_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(KVFormatErrorMessage(KV_E_INVALID_PARAMETER, buf, 0), KV_E_INSUFFICIENT_BUFFER);
}

TEST(KVContextLayout, FieldsSitAtTheirFixedOffsets) {
  // The offsets leave 12 bytes for dwReserved, 16 for bAtr and 8 for bID, matching the 16 and 8
  // bytes the device tests compare.
  EXPECT_EQ(sizeof(KVContext), 56u);
  EXPECT_EQ(offsetof(KVContext, dwIndex), 0u);
  EXPECT_EQ(offsetof(KVContext, dwVersion), 4u);
  EXPECT_EQ(offsetof(KVContext, hLock), 8u);
  EXPECT_EQ(offsetof(KVContext, dwReserved), 12u);
  EXPECT_EQ(offsetof(KVContext, dwCustomer), 24u);
  EXPECT_EQ(offsetof(KVContext, bAtr), 28u);
  EXPECT_EQ(offsetof(KVContext, bID), 44u);
  EXPECT_EQ(offsetof(KVContext, dwAtrLen), 52u);
}

}  // namespace
