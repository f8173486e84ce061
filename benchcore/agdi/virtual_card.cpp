// The virtual card at initialise and reset: the check of the configuration with its
// problem list, the offer of the setup dialog, and the load of the image; and its saves.
#include "benchcore/driver_settings.h"
#include "frame.h"

namespace benchcore {

int CheckVirtualCard() {
  if (const std::string refused = CheckSettingsFile(); !refused.empty()) {
    OutputError(("the settings file " + GetSettingsFilePath() + " is not used: " + refused).c_str());
  }
  DriverSettings settings = ReadSettings();
  // A value longer than a setting holds is never used cut: it is named here, and the
  // check lists it as a problem. A first run whose default image could not be named
  // says why the settings name no card.
  if (const std::string tooLong = CheckSettingLengths(settings); !tooLong.empty()) {
    OutputError(("the settings file " + GetSettingsFilePath() + " cannot be used: " + tooLong).c_str());
  } else if (settings.VirtualCardPath.empty()) {
    if (const std::string unnamed = CheckDefaultImagePath(); !unnamed.empty()) OutputError(unnamed.c_str());
  }
  const std::string problems = CheckSettings(settings);
  if (!problems.empty()) {
    const std::string text = std::string(kVirtualCardErrorLead) + problems + "\nWould you want to setup it ?";
    CDriverUi& ui = DriverUi();
    if (ui.MessageBox(text, kVirtualCardErrorCaption, AG_BOX_OK_CANCEL | AG_BOX_ICON_QUESTION) != AG_DIALOG_OK ||
        !ui.SetupDialog(AG_SETUP_TARGET, false)) {
      return 1;
    }
    settings = ReadSettings();  // the setup dialog has written them
    if (!CheckSettingLengths(settings).empty()) return 1;
  }
  // The check loaded the image into a scratch card; the file may still have changed or
  // gone since. A card that did not load, or whose folder is missing, is no usable
  // configuration: the failure is reported and initialise fails.
  DriverState& d = Driver();
  KV520::VfsResult status = d.theVirtualCard.Load(settings.VirtualCardPath.c_str());
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("load virtual card", status);
    return 1;
  }
  status = d.theVirtualCard.ChangeDir(settings.FilePath.c_str());
  if (status != KV520::VFS_OK) {
    d.cardOs->ReportCardOsError("change dir", status);
    return 1;
  }
  return 0;
}

int ReloadVirtualCard() {
  FreeMemoryMaps();
  return CheckVirtualCard();
}

KV520::VfsResult SaveVirtualCard(KV520::CDebuggerVfs& card) {
  if (card.ImagePath().empty()) {
    OutputError("the virtual card was not loaded from an image file, so it is not saved");
  }
  const KV520::VfsResult saved = card.SaveToImage();
  // The image library's code says only that the save failed: the reason, and where the
  // image's old content is kept when it could not be put back, are told here.
  if (saved != KV520::VFS_OK && !card.GetSaveFailure().empty()) OutputError(card.GetSaveFailure().c_str());
  return saved;
}

}  // namespace benchcore
