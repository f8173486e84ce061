// File error messages in the words the kit's programs use for them.
#include "tokenforge/pages/file_error_text.h"

#include <cerrno>

namespace kv::tokenforge {

std::string FileErrorText(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "未找到 " + path + "。";
    case EACCES:
    case EPERM:
    case EROFS:
      return "拒绝访问 " + path + "。";
    case EISDIR:
      return path + " 是一个文件夹，不是文件。";
    case ENOSPC:
      return "访问 " + path + " 时磁盘已满。";
    default:
      return "访问 " + path + " 时发生意外错误。";
  }
}

}  // namespace kv::tokenforge
