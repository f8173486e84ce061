// Copies of the kit's files with the overwrite question and the copy warning.
#include "projgen/file_copy.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.h"

namespace kv::projgen {
namespace {

bool CopyAtomically(const std::string& source, const std::string& target) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error)) return false;
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  if (!platform::WriteFileAtomically(target, content)) return false;
  const auto permissions = std::filesystem::status(source, error).permissions();
  if (!error) std::filesystem::permissions(target, permissions, error);
  return true;
}

}  // namespace

MessageAnswer AskOverwrite(UserPrompts& prompts, const std::string& file, MessageButtons buttons) {
  return prompts.Show({"文件：" + file + "已存在，是否覆盖？", "提示", MessageIcon::Question, buttons});
}

void ShowCopyError(UserPrompts& prompts, const std::string& source, const std::string& target) {
  prompts.Show({"复制文件：" + source + " 到 " + target + " 失败,请确认文件路径是否正确！", kDefaultCaption,
                MessageIcon::Warning, MessageButtons::Ok});
}

bool CopyFileWithPrompt(UserPrompts& prompts, const std::string& source, const std::string& target,
                        bool showErrors) {
  std::error_code error;
  if (std::filesystem::exists(target, error) &&
      AskOverwrite(prompts, target, MessageButtons::OkCancel) != MessageAnswer::Ok)
    return true;
  if (CopyAtomically(source, target)) return true;
  if (!showErrors) return true;
  ShowCopyError(prompts, source, target);
  return false;
}

}  // namespace kv::projgen
