// What the setup and data dialogs use of the driver: its settings, the virtual card, the
// output window, message boxes through the driver's dialogs, the real tokens (through a
// CFileBurner of their own) and the registered image program.
#pragma once

#include "dialogs/setup_logic.h"
#include "file_burner.h"

namespace benchcore {

class CDriverSetupServices : public dialogs::CSetupServices {
 public:
  CDriverSetupServices();
  DriverSettings ReadSettings() override;
  bool WriteSettings(const DriverSettings& values) override;
  std::string CheckSettings(const DriverSettings& values) override;
  KV520::CDebuggerVfs& VirtualCard() override;
  void OutputText(const std::string& line) override;
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
  uint32_t EnumDevices(int& count) override;
  uint32_t VerifyDevPin(int device, const std::string& pin) override;
  bool EditImage(const std::string& path, std::string& why) override;

 private:
  CFileBurner m_burner;  // the dialogs' own, for the token list and the PIN check
};

}  // namespace benchcore
