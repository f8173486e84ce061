// CSetupDlg ("KV520 Virtual File System Config"): the image that is the virtual card, the
// folder and ID of the program file in it, the real token and its developer PIN.
#pragma once

#include <QDialog>

#include "dialogs/setup_logic.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace benchcore::dialogs {

class CTreeComboBox;

class CSetupDlg : public QDialog {
  Q_OBJECT

 public:
  CSetupDlg(CSetupServices& services, bool showLoadErrors, QWidget* parent = nullptr);
  ~CSetupDlg() override;

  // Initialises the dialog (settings, image, tree, token list); exec() calls it first.
  void Initialise();
  int exec() override;

  // The file chosen in "browse" and "new"; the dialogs call these with their choice.
  void Browse(const std::string& path);
  void New(const std::string& path);
  void Modify();

  CSetupDlgLogic& Logic() { return m_logic; }
  QLineEdit* PathEdit() const { return m_path; }
  CTreeComboBox* Picker() const { return m_picker; }
  QLineEdit* FileIdEdit() const { return m_fileId; }
  QComboBox* DeviceList() const { return m_devices; }
  QLineEdit* PinEdit() const { return m_pin; }
  QPushButton* VerifyButton() const { return m_verify; }

 public slots:
  void accept() override;

 private:
  // The bound values into the controls, and back.
  void ShowValues();
  void TakeValues();
  void ShowDevices();
  void UpdatePinControls();

  CSetupDlgLogic m_logic;
  bool m_initialised = false;
  QLineEdit* m_path = nullptr;
  CTreeComboBox* m_picker = nullptr;
  QLineEdit* m_fileId = nullptr;
  QComboBox* m_devices = nullptr;
  QLineEdit* m_pin = nullptr;
  QPushButton* m_verify = nullptr;
};

}  // namespace benchcore::dialogs
