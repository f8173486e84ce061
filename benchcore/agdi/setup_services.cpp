// The driver's side of the setup and data dialogs.
#include "setup_services.h"

#include "benchcore/driver_settings.h"
#include "dialogs/image_editor.h"
#include "frame.h"

namespace benchcore {
// The dialogs' burner works over the driver's own virtual card.
CDriverSetupServices::CDriverSetupServices() : m_burner(Driver().theVirtualCard) {}

DriverSettings CDriverSetupServices::ReadSettings() {
  return benchcore::ReadSettings();
}

bool CDriverSetupServices::WriteSettings(const DriverSettings& values) {
  std::string error;
  if (benchcore::WriteSettings(values, &error)) return true;
  // On failure the reason goes to the driver's error output and the dialog is told false.
  OutputError(error.c_str());
  return false;
}

std::string CDriverSetupServices::CheckSettings(const DriverSettings& values) {
  return benchcore::CheckSettings(values);
}

KV520::CDebuggerVfs& CDriverSetupServices::VirtualCard() { return Driver().theVirtualCard; }

void CDriverSetupServices::OutputText(const std::string& line) { OutputLine(line); }

// Goes through DriverUi, so the host's dialogs or the driver's own answer it.
int CDriverSetupServices::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  return DriverUi().MessageBox(text, caption, flags);
}

uint32_t CDriverSetupServices::EnumDevices(int& count) {
  const uint32_t code = m_burner.EnumDevices();
  // The count is the burner's device count only on KV_S_SUCCESS, otherwise 0. The burner's code is
  // returned either way.
  count = code == KV_S_SUCCESS ? static_cast<int>(m_burner.GetDeviceCount()) : 0;
  return code;
}

uint32_t CDriverSetupServices::VerifyDevPin(int device, const std::string& pin) {
  // The device is opened only for the check and closed again before its code is returned.
  m_burner.OpenDevice(device);
  const uint32_t code = m_burner.VerifyDevPin(device, pin);
  m_burner.CloseDevice(device);
  return code;
}

bool CDriverSetupServices::EditImage(const std::string& path, std::string& why) {
  return dialogs::EditImageWithRegisteredProgram(path, why);
}

}  // namespace benchcore
