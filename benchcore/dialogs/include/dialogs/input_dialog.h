// CInputDlg: the input/output data dialog. In input mode it collects the bytes a token
// program receives; in output mode it shows the program's response, read-only. It shows
// the virtual-card settings and offers loading and saving the data and the setup dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "dialogs/setup_logic.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::ui {
class CHexEdit;
}

namespace benchcore::dialogs {

class CInputDlg : public QDialog {
  Q_OBJECT

 public:
  // `runSetup` runs the setup dialog modally over this one and answers true on OK.
  CInputDlg(CSetupServices& services, std::function<bool(QWidget*)> runSetup, QWidget* parent = nullptr);

  // The data to show (not owned; null shows the editor's own zero-filled buffer) and its
  // length, kept within 0-256.
  void SetData(const uint8_t* data, int length);
  // 1 input, 0 output.
  void SetMode(int mode);
  int exec() override;
  // Sets the controls up as the dialog opens; exec() calls it.
  void Initialise();

  // The buttons' work, with the file already chosen.
  void Load(const std::string& path);
  void SaveAs(const std::string& path);
  void Setup();

  int Length() const { return m_length; }
  kv::ui::CHexEdit* Editor() const { return m_editor; }
  QLineEdit* LengthEdit() const { return m_lengthEdit; }
  QPushButton* LoadButton() const { return m_load; }
  QPushButton* SaveButton() const { return m_save; }

 private:
  void OnLengthEdited(const QString& text);
  void ShowSettings();

  CSetupServices& m_services;
  std::function<bool(QWidget*)> m_runSetup;
  const uint8_t* m_data = nullptr;
  int m_length = 0;
  int m_mode = 1;
  bool m_initialised = false;
  kv::ui::CHexEdit* m_editor = nullptr;
  QLineEdit* m_lengthEdit = nullptr;
  QLabel* m_lengthLabel = nullptr;
  QLineEdit* m_cardPath = nullptr;
  QLineEdit* m_filePath = nullptr;
  QLineEdit* m_fileId = nullptr;
  QPushButton* m_load = nullptr;
  QPushButton* m_save = nullptr;
};

}  // namespace benchcore::dialogs
