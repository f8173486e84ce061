// The emulated token's card-OS host: the execute command as the program's caller.
#include "token_card_os_host.h"

#include <algorithm>
#include <cstdio>

#include "cardos/card_os.h"
#include "platform/text_codec.h"

namespace kv::emulator {

TokenCardOsHost::TokenCardOsHost(std::span<const uint8_t> input, std::string logPrefix, LogSink log)
    : input_(input), logPrefix_(std::move(logPrefix)), log_(std::move(log)) {}

void TokenCardOsHost::OutputText(const std::string& line) {
  // The line carries GBK texts of the image library; the log is read by people (UTF-8).
  std::string text = platform::GbkToUtf8(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  Log(text);
}

CardInput TokenCardOsHost::AskInput(uint32_t length) {
  CardInput answer;
  answer.accepted = true;
  const size_t count = std::min<size_t>(input_.size(), answer.bytes.size());
  std::copy_n(input_.begin(), count, answer.bytes.begin());
  answer.length = std::min<uint32_t>(length, static_cast<uint32_t>(count));
  return answer;
}

void TokenCardOsHost::ShowResponse(std::span<const uint8_t> response) {
  response_.assign(response.begin(), response.end());
}

KV520::VfsResult TokenCardOsHost::SaveCard(KV520::CDebuggerVfs&) {
  keepCard_ = true;
  return KV520::VFS_OK;
}

void TokenCardOsHost::Log(const std::string& text) const {
  if (log_) log_(logPrefix_ + text + "\n");
}

void LogToStandardError(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kv::emulator
