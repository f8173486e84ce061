// The virtual card at initialise and reset: the check of the configuration with its
// problem list, the offer of the setup dialog, and the load of the image.
#include <filesystem>
#include <system_error>

#include "driver_settings.h"
#include "frame.h"

namespace benchcore {

std::string CheckSettings(const DriverSettings& settings) {
  std::error_code error;
  if (settings.VirtualCardPath.empty() || !std::filesystem::exists(settings.VirtualCardPath, error)) {
    return "-Make sure the virtual file system is exist ! \n ";
  }
  std::string problems;
  KV520::CDebuggerVfs scratch(0);
  if (scratch.Load(settings.VirtualCardPath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the virtual device file can be openned !\n";
  } else if (scratch.ChangeDir(settings.FilePath.c_str()) != KV520::VFS_OK) {
    problems += "-Make sure the file path is available !\n";
  }
  if (settings.FileID.size() != 4) problems += "-Make sure the file  is available !\n";
  return problems;
}

std::string ReadVirtualCardPath() { return ReadSettings().VirtualCardPath; }

int CheckVirtualCard() {
  DriverSettings settings = ReadSettings();
  const std::string problems = CheckSettings(settings);
  if (!problems.empty()) {
    const std::string text = std::string(kVirtualCardErrorLead) + problems + "\nWould you want to setup it ?";
    CDriverUi& ui = DriverUi();
    if (ui.MessageBox(text, kVirtualCardErrorCaption, AG_BOX_OK_CANCEL | AG_BOX_ICON_QUESTION) != AG_DIALOG_OK ||
        !ui.SetupDialog(AG_SETUP_TARGET, false)) {
      return 1;
    }
    settings = ReadSettings();  // the setup dialog has written them
  }
  KV520::CDebuggerVfs& card = Driver().theVirtualCard;
  card.Load(settings.VirtualCardPath.c_str());
  card.ChangeDir(settings.FilePath.c_str());
  return 0;
}

int ReloadVirtualCard() {
  FreeMemoryMaps();
  return CheckVirtualCard();
}

}  // namespace benchcore
