// The driver's dialogs, asked through one interface: the input/output data dialog, the
// setup dialog, message boxes and typed-value entry. A host that answers dialogs itself
// (benchhost, tests: AgHostWindow.dialogs) is asked in their place; otherwise the driver
// shows its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "benchcore/agdi.h"
#include "cardos/card_os_host.h"

namespace benchcore {

class CDriverUi {
 public:
  virtual ~CDriverUi() = default;

  // The data dialog in input mode offering `length` (0-256) zero bytes; how it was closed,
  // the length chosen and the buffer.
  virtual CardInput InputDataDialog(uint32_t length) = 0;
  // The data dialog in output mode showing the response (at most its first 256 bytes).
  virtual void OutputDataDialog(std::span<const uint8_t> response) = 0;
  // The setup dialog (AG_SETUP_TARGET or AG_SETUP_FLASH); true when closed with OK. The
  // start-up check opens it without showing the image's load errors.
  virtual bool SetupDialog(int which, bool showLoadErrors) = 0;
  // A message box (AG_BOX_ flags); AG_DIALOG_OK or AG_DIALOG_CANCEL.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // The text typed for a value of `kind`, or nothing when the entry was cancelled.
  virtual std::optional<std::string> TypedValue(int kind) = 0;
};

// The driver's own dialogs.
std::unique_ptr<CDriverUi> MakeOwnDialogs();

// The dialogs of the current host: its answers when it gives them, else the driver's own.
CDriverUi& DriverUi();

}  // namespace benchcore
