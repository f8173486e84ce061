// The dialog that asks for the Keil IDE's installation folder: a sorted list of the
// candidates found (editable, so another folder can be named) or, without candidates, an
// edit field; a folder picker; OK accepts only an existing folder.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv::projgen {

class UserPrompts;

class CGetKeilPathDlg : public QDialog {
  Q_OBJECT
 public:
  CGetKeilPathDlg(const std::vector<std::string>& candidates, UserPrompts& prompts, QWidget* parent = nullptr);

  // The chosen folder after OK.
  const std::string& GetPath() const { return path_; }

  QComboBox* PathCombo() const { return combo_; }
  QLineEdit* PathEdit() const { return edit_; }

 public slots:
  void OnOK();
  void OnBrowse();

 private:
  QString VisibleText() const;
  void SetVisibleText(const QString& text);

  std::string path_;
  const std::vector<std::string>& candidates_;
  UserPrompts& prompts_;
  QComboBox* combo_;
  QLineEdit* edit_;
};

}  // namespace kv::projgen
