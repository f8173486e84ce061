// How the card OS of a program under the debugger reaches the host: its output lines go
// to the host's output window, input and response through the data dialog, the virtual
// card is saved to its image file at _exit, and _exit stops the run.
#pragma once

#include "cardos/card_os_host.h"

namespace benchcore {

class CDriverCardOsHost : public CCardOsHost {
 public:
  void OutputText(const std::string& line) override;
  CardInput AskInput(uint32_t length) override;
  void ShowResponse(std::span<const uint8_t> response) override;
  KV520::VfsResult SaveCard(KV520::CDebuggerVfs& card) override;
  void StopRun() override;
};

}  // namespace benchcore
