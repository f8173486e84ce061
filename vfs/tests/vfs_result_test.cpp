// Result and detail code texts of the image library, byte-exact in GBK.
#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "vfs/vfs_result.h"

namespace {

// Expected texts are written as UTF-8 and converted to GBK, so each comparison checks the exact
// bytes the library returns.
std::string Gbk(const char* utf8) { return *kv::platform::Utf8ToGbk(utf8); }

TEST(VfsResultText, EveryCodeGivesItsText) {
  const char* expected[] = {
      "没有错误", "未知错误", "无效的参数", "无效的地址", "无效的长度", "文件没找到",
      "文件访问失败", "文件打开个数已达上限", "无效的文件句柄", "文件读写越界",
      "文件存在但类型不匹配", "文件存在但长度不匹配", "文件夹空间不足", "文件或子目录已存在",
      "无效的RSA密钥文件格式", "用户传入的密钥长度与实际长度不匹配", "文件类型不符合要求",
      "RSA加密解密失败", "RSA签名验证失败", "SHA1运算错误", "MD5运算错误", "内存越界"};
  // Result codes 0 through 21 each have a text, in the same order as the array above.
  for (int code = 0; code < 22; ++code) {
    ASSERT_NE(KV520::VfsResultText(code), nullptr) << code;
    EXPECT_EQ(KV520::VfsResultText(code), Gbk(expected[code])) << code;
  }
}

TEST(VfsResultText, CodesOutsideTheTableHaveNoText) {
  EXPECT_EQ(KV520::VfsResultText(22), nullptr);
  EXPECT_EQ(KV520::VfsResultText(-1), nullptr);
  // Any code outside the table yields null rather than a text, the most negative int included.
  EXPECT_EQ(KV520::VfsResultText(INT32_MIN), nullptr);
}

TEST(VfsSubErrorText, EveryDetailGivesItsText) {
  const char* expected[] = {"没有错误",   "目录深度已达限制", "目录不存在",   "无效的路径",
                            "文件正在使用", "打开文件失败",     "文件操作失败", "无效的文件格式"};
  // Detail codes form a separate table of eight, 0 through 7, and codes past either end also give
  // null.
  for (int code = 0; code < 8; ++code) {
    EXPECT_EQ(KV520::VfsSubErrorText(code), Gbk(expected[code])) << code;
  }
  EXPECT_EQ(KV520::VfsSubErrorText(8), nullptr);
  EXPECT_EQ(KV520::VfsSubErrorText(-1), nullptr);
  // Code 0 of both tables is the same text.
  EXPECT_STREQ(KV520::VfsSubErrorText(0), KV520::VfsResultText(0));
}

}  // namespace
