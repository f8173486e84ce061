// The card-OS host of a program running on the emulated token: the execute command plays
// the program's caller. Input comes from the command, the response goes into the answer,
// error lines go to the daemon's log, and _exit only marks the card as one to keep (the
// run's owner stores it once the whole run has succeeded).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cardos/card_os_host.h"

namespace kv::emulator {

class TokenCardOsHost : public CCardOsHost {
 public:
  // Receives each log line (UTF-8, ending in a line feed).
  using LogSink = std::function<void(const std::string& line)>;

  // `input` is the command's input (at most 256 bytes) and must outlive the host. Log
  // lines start with `logPrefix`.
  TokenCardOsHost(std::span<const uint8_t> input, std::string logPrefix, LogSink log);

  // The card OS's "*** name error :text \n" line (GBK) goes to the log in UTF-8.
  void OutputText(const std::string& line) override;
  // _get_input: the first `length` bytes of the command's input, zero beyond its end.
  // Every request starts again at the input's first byte.
  CardInput AskInput(uint32_t length) override;
  // _set_response: the bytes replace any response set before.
  void ShowResponse(std::span<const uint8_t> response) override;
  // _exit: the card is kept once the run has ended well (KeepCard()).
  KV520::VfsResult SaveCard(KV520::CDebuggerVfs& card) override;
  // The run loop stops on the card OS's own exit mark; nothing else to stop.
  void StopRun() override {}

  const std::vector<uint8_t>& Response() const { return response_; }
  bool KeepCard() const { return keepCard_; }
  // Writes one line of the run's own (UTF-8) to the log.
  void Log(const std::string& text) const;

 private:
  std::span<const uint8_t> input_;
  std::string logPrefix_;
  LogSink log_;
  std::vector<uint8_t> response_;
  bool keepCard_ = false;
};

// The log of kvtokend: standard error, one whole line per write.
void LogToStandardError(const std::string& line);

}  // namespace kv::emulator
