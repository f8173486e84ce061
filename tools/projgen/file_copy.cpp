// Copies of the kit's files with the overwrite question and the copy warning.
#include "projgen/file_copy.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace kv::projgen {
namespace {

// The source's bytes and bits; nothing when it is no regular file (never opened then) or
// cannot be read.
std::optional<std::pair<std::string, mode_t>> ReadSource(const std::string& source) {
  const platform::RegularFile file = platform::OpenRegularFile(source);
  std::string content;
  if (!file || platform::ReadToEnd(file.fd.Get(), SIZE_MAX, content) != 0) return std::nullopt;
  return std::make_pair(std::move(content), file.info.st_mode & 07777);
}

// The target gets the source's bytes and, before it takes the target's place, its bits:
// nothing is ever changed through the target's path afterwards (a link there could name
// another file by then).
bool CopyAtomically(const std::string& source, const std::string& target) {
  const auto read = ReadSource(source);
  if (!read) return false;
  platform::SaveOptions options;
  options.newFileMode = read->second;
  options.newModeForExisting = true;
  return static_cast<bool>(platform::SaveFile(target, read->first, options));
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
