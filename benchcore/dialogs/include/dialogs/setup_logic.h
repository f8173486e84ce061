// The setup dialog's logic: the five settings as the dialog edits them, the image it
// shows, the folder tree, the token list and the developer-PIN check.
//
// The dialog works on the virtual card itself: every image it loads (at its opening, with
// "browse", "new" and "modify") is loaded into the card and stays there however the dialog
// ends, so that the card always holds what its image file holds. Only the settings file
// waits for OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "benchcore/driver_settings.h"
#include "cardos/debugger_vfs.h"
#include "dialogs/folder_tree.h"

namespace benchcore::dialogs {

inline constexpr const char* kSetupCaption = "KV520 Virtual File System Config";
inline constexpr const char* kImageFilter = "Virtual Files (*.Kvfs)|*.kvfs|All Files (*.*)|*.*||";
inline constexpr const char* kImageExtension = "kvfs";
inline constexpr const char* kApplicationName = "Benchcore";
inline constexpr const char* kErrorInformationCaption = "Error information";
inline constexpr const char* kVerifyCaption = "Virtual file system  Dialog";
inline constexpr size_t kMaxPinLength = 24;
inline constexpr size_t kFileIdLength = 4;

// What the dialog needs of the driver around it.
class CSetupServices {
 public:
  virtual ~CSetupServices() = default;
  virtual DriverSettings ReadSettings() = 0;
  // False when the settings file could not be written.
  virtual bool WriteSettings(const DriverSettings& values) = 0;
  // The problem lines of a configuration, empty when it is usable.
  virtual std::string CheckSettings(const DriverSettings& values) = 0;
  virtual KV520::CDebuggerVfs& VirtualCard() = 0;
  // A finished line for the host's output window.
  virtual void OutputText(const std::string& line) = 0;
  // A message box (AG_BOX_ flags); AG_DIALOG_OK or AG_DIALOG_CANCEL.
  virtual int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // Enumerates the tokens: 0 and their number, or the device code of the failure.
  virtual uint32_t EnumDevices(int& count) = 0;
  // Opens token `device` (1-based), tries the developer PIN on its root and closes it:
  // 0 or the device code.
  virtual uint32_t VerifyDevPin(int device, const std::string& pin) = 0;
  // Starts the program registered for image files on `path` and waits for it to end;
  // false with the reason when it could not be started.
  virtual bool EditImage(const std::string& path, std::string& why) = 0;
};

// The file-ID field as it keeps its text: hexadecimal digits only, shown in upper case.
std::string FilterFileId(const std::string& text);
// A PIN text as far as its GBK bytes (the bytes the token gets) fit in 24.
std::string CutPin(const std::string& text);
// An upper-case field (the PIN) as it keeps typed text: letters a-z become A-Z; every
// other character, Chinese ones included, stays as typed.
std::string UpperCaseText(const std::string& text);

class CSetupDlgLogic {
 public:
  CSetupDlgLogic(CSetupServices& services, bool showLoadErrors);

  // The dialog's opening: token list, settings, the image and its folder tree.
  void Initialise();

  DriverSettings& Values() { return m_values; }
  const DriverSettings& Values() const { return m_values; }
  // The folder tree of the shown image; only the root when no image is loaded.
  const FolderNode& Tree() const { return m_tree; }
  // The virtual card, which holds the image shown.
  bool ImageLoaded() const;
  const KV520::CDebuggerVfs& Image() const;

  // The token list: an empty entry, then "Real Device [ n ]" for each token.
  const std::vector<std::string>& DeviceEntries() const { return m_devices; }
  int Selection() const { return m_selection; }
  void Select(int index) { m_selection = index; }
  // The PIN field and "Verify" are usable unless the empty entry is chosen.
  bool PinControlsEnabled() const { return m_selection != 0; }

  void RefreshDevices();
  // "browse" with the file chosen: the image is loaded and shown.
  void Browse(const std::string& path);
  // "new" with the file chosen: an empty image is created there and shown.
  void New(const std::string& path);
  // "modify": the image is edited by its registered program, then shown again.
  void Modify();
  // "Verify" with the PIN field's text.
  void Verify(const std::string& pin);
  // OK: true when the settings were written; the card's current folder is then the file
  // path.
  bool Accept();

 private:
  bool LoadImage(const std::string& path);
  void FillFolderTree();

  CSetupServices& m_services;
  bool m_showLoadErrors;
  DriverSettings m_values;
  FolderNode m_tree{"\\", 0, {}};
  std::vector<std::string> m_devices;
  int m_selection = 0;
};

}  // namespace benchcore::dialogs
