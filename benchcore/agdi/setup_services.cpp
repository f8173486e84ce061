// The driver's side of the setup and data dialogs.
#include "setup_services.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/image_editor.h"
#include "driver_settings.h"
#include "frame.h"
#include "kv520_32.h"

namespace benchcore {
namespace {

DriverSettings ToDriverSettings(const dialogs::SetupValues& values) {
  return DriverSettings{values.VirtualCardPath, values.FilePath, values.FileID, values.RealCard, values.CardPassword};
}

constexpr uint32_t kMaxTokens = 128;  // the device library's slot table

}  // namespace

dialogs::SetupValues CDriverSetupServices::ReadSettings() {
  const DriverSettings s = benchcore::ReadSettings();
  return dialogs::SetupValues{s.VirtualCardPath, s.FilePath, s.FileID, s.RealCard, s.CardPassword};
}

bool CDriverSetupServices::WriteSettings(const dialogs::SetupValues& values) {
  // The settings live in the environment the driver reads them from.
  return ::setenv(kVirtualCardVariable, values.VirtualCardPath.c_str(), 1) == 0 &&
         ::setenv(kVirtualCardFolderVariable, values.FilePath.c_str(), 1) == 0;
}

std::string CDriverSetupServices::CheckSettings(const dialogs::SetupValues& values) {
  return benchcore::CheckSettings(ToDriverSettings(values));
}

KV520::CDebuggerVfs& CDriverSetupServices::VirtualCard() { return Driver().theVirtualCard; }

void CDriverSetupServices::OutputText(const std::string& line) { OutputLine(line); }

int CDriverSetupServices::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  return DriverUi().MessageBox(text, caption, flags);
}

uint32_t CDriverSetupServices::EnumDevices(int& count) {
  std::vector<KVContext> contexts(kMaxTokens);
  uint32_t found = kMaxTokens;
  const uint32_t code = KVEnum(contexts.data(), &found);
  count = code == KV_S_SUCCESS ? static_cast<int>(found) : 0;
  return code;
}

uint32_t CDriverSetupServices::VerifyDevPin(int device, const std::string& pin) {
  std::vector<KVContext> contexts(kMaxTokens);
  uint32_t found = kMaxTokens;
  uint32_t code = KVEnum(contexts.data(), &found);
  if (code != KV_S_SUCCESS) return code;
  if (device < 1 || static_cast<uint32_t>(device) > found) return KV_E_INVALID_PARAMETER;
  KVContext& context = contexts[static_cast<size_t>(device - 1)];
  KVOpen(&context);
  // The developer PIN goes out as 24 bytes, padded with zero bytes.
  uint8_t bytes[24] = {};
  std::memcpy(bytes, pin.data(), std::min(pin.size(), sizeof bytes));
  code = KVChangeDir(&context, "\\");
  if (code == KV_S_SUCCESS) code = KVVerifyPin(&context, bytes, sizeof bytes, KV_DEV_PIN);
  KVClose(&context);
  return code;
}

bool CDriverSetupServices::EditImage(const std::string& path, std::string& why) {
  return dialogs::EditImageWithRegisteredProgram(path, why);
}

}  // namespace benchcore
