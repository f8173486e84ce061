// The setup dialog's logic.
#include "dialogs/setup_logic.h"

#include <cctype>
#include <cstdio>

#include "benchcore/agdi.h"
#include "cardos/card_os.h"
#include "vfs/pin_text.h"

namespace benchcore::dialogs {

// Keeps the hex digits only, in upper case. For example, "3f-0g2" becomes "3F02", and empty text
// stays empty.
std::string FilterFileId(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) kept += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return kept;
}

std::string CutPin(const std::string& text) { return KV520::CutPinText(text, kMaxPinLength); }

// Only ASCII a to z change. Every other byte, such as the bytes of a multibyte character, is left
// as it is, whatever the locale.
std::string UpperCaseText(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return shown;
}

CSetupDlgLogic::CSetupDlgLogic(CSetupServices& services, bool showLoadErrors)
    : m_services(services), m_showLoadErrors(showLoadErrors) {}

bool CSetupDlgLogic::ImageLoaded() const { return m_services.VirtualCard().HasTree(); }

const KV520::CDebuggerVfs& CSetupDlgLogic::Image() const { return m_services.VirtualCard(); }

// The devices are listed first, so RealCard can be checked against the list. With 2 tokens the
// list has 3 entries: a RealCard of 2 is kept, and 3 becomes -1.
void CSetupDlgLogic::Initialise() {
  RefreshDevices();
  m_values = m_services.ReadSettings();
  m_selection = m_values.RealCard >= 0 && m_values.RealCard < static_cast<int>(m_devices.size()) ? m_values.RealCard : -1;
  // With no image path nothing is loaded, and the tree stays as it was.
  if (!m_values.VirtualCardPath.empty()) {
    if (!LoadImage(m_values.VirtualCardPath)) {
      if (m_showLoadErrors) {
        m_services.MessageBox("load virtual file system error !", kErrorInformationCaption, AG_BOX_ICON_WARNING);
      }
    } else {
      // FillFolderTree resets the file path to the root. The stored path is saved before it and
      // put back after it, then entered on the card. A bad path only warns, and the value is kept.
      const std::string filePath = m_values.FilePath;
      FillFolderTree();
      m_values.FilePath = filePath;
      if (m_services.VirtualCard().ChangeDir(filePath.c_str()) != KV520::VFS_OK && m_showLoadErrors) {
        m_services.MessageBox("The file path is unavailable !", kErrorInformationCaption, AG_BOX_ICON_WARNING);
      }
    }
  }
}

void CSetupDlgLogic::RefreshDevices() {
  // Entry 0 is blank and stands for no real card. Tokens are numbered from 1, so an index is the
  // device number that VerifyDevPin gets.
  m_devices.assign(1, "");
  int count = 0;
  const uint32_t code = m_services.EnumDevices(count);
  // On an enumeration error the code is printed, and the list keeps only the blank entry.
  if (code != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Enumerate device with error code : 0x%08x ", code);
    m_services.OutputText(line);
    count = 0;
  }
  for (int i = 1; i <= count; ++i) m_devices.push_back("Real Device [ " + std::to_string(i) + " ]");
  m_selection = count > 0 ? 1 : 0;
}

bool CSetupDlgLogic::LoadImage(const std::string& path) {
  return m_services.VirtualCard().Load(path.c_str()) == KV520::VFS_OK;
}

void CSetupDlgLogic::FillFolderTree() {
  m_values.FilePath.assign(1, '\\');
  KV520::CDebuggerVfs& card = m_services.VirtualCard();
  // The listing's output lines go to the services' output text.
  m_tree = ListFolderTree(card, [this](const std::string& line) { m_services.OutputText(line); });
  // The listing walks the card's folders; the card's current folder is the file path's.
  card.ChangeDir("\\");
}

void CSetupDlgLogic::Browse(const std::string& path) {
  m_values.VirtualCardPath = path;
  if (!LoadImage(path)) {
    // On a failed load the tree holds only the root. The path stays in the values, and Accept's
    // check then judges it.
    m_tree = FolderNode{"\\", 0, {}};
    m_services.MessageBox("can not load the virtual file !", kApplicationName, AG_BOX_ICON_WARNING);
    return;
  }
  FillFolderTree();
}

void CSetupDlgLogic::New(const std::string& path) {
  m_values.VirtualCardPath = path;
  // An empty card is saved to create the file. A failed save warns but the load is still tried.
  KV520::CDebuggerVfs empty(0);
  if (empty.Save(path.c_str()) != KV520::VFS_OK) {
    m_services.MessageBox("can not create the virtual file !", kApplicationName, AG_BOX_ICON_WARNING);
  }
  m_values.FilePath.assign(1, '\\');
  // A new image starts with the root as file path and 0001 as file ID.
  m_values.FileID = "0001";
  if (LoadImage(path)) {
    FillFolderTree();
  } else {
    m_tree = FolderNode{"\\", 0, {}};
  }
}

void CSetupDlgLogic::Modify() {
  if (m_values.VirtualCardPath.empty()) return;
  std::string why;
  // EditImage fills why when it fails, and that reason goes to the output.
  if (!m_services.EditImage(m_values.VirtualCardPath, why)) {
    m_services.OutputText("*** Error: " + why + "\n");
    m_services.MessageBox("can not modify the virtual file !", kApplicationName, AG_BOX_ICON_WARNING);
    return;
  }
  if (!LoadImage(m_values.VirtualCardPath)) {
    m_tree = FolderNode{"\\", 0, {}};
    m_services.MessageBox("can not modify the virtual file !", kApplicationName, AG_BOX_ICON_WARNING);
    return;
  }
  FillFolderTree();  // the folders may have changed: the file path starts again at the root
}

void CSetupDlgLogic::Verify(const std::string& pin) {
  // A selection of 0 is the blank entry and -1 is none. Neither has a token to verify.
  if (m_selection <= 0) return;
  const uint32_t code = m_services.VerifyDevPin(m_selection, CutPin(pin));
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Verify the develop pin failed! code: 0x%08x ", code);
    m_services.MessageBox(text, kVerifyCaption, AG_BOX_ICON_STOP);
  } else {
    m_services.MessageBox("Verify the develop pin succeed! ", kVerifyCaption, AG_BOX_OK);
  }
}

bool CSetupDlgLogic::Accept() {
  // The blank entry and no selection are both stored as 0.
  m_values.RealCard = m_selection > 0 ? m_selection : 0;
  const std::string problems = m_services.CheckSettings(m_values);
  if (!problems.empty()) {
    m_services.MessageBox(std::string(kVirtualCardErrorLead) + problems, kVirtualCardErrorCaption, AG_BOX_ICON_WARNING);
    return false;
  }
  if (!m_services.WriteSettings(m_values)) {
    m_services.MessageBox("can not write the settings file !", kVirtualCardErrorCaption, AG_BOX_ICON_WARNING);
    return false;
  }
  KV520::CDebuggerVfs& card = m_services.VirtualCard();
  // On success the card is left in the chosen file path's folder. The result of ChangeDir is not
  // checked.
  if (card.HasTree()) card.ChangeDir(m_values.FilePath.c_str());
  return true;
}

}  // namespace benchcore::dialogs
