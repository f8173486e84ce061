// CSysprobeDlg: the main dialog. It shows the report, takes the problem description and
// the steps, and saves or mails the problem report. What it does lives in the sysprobe
// library; the questions and messages it puts to the user go through DialogPrompts, so
// that tests answer them.
#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kv::sysprobe {

struct DialogPrompts {
  // The save-file dialog: the chosen name, or empty when cancelled.
  std::function<QString(QWidget*)> chooseSaveFile;
  // Yes/No before `file` is replaced.
  std::function<bool(QWidget*, const QString& file)> confirmReplace;
  // A message with the OK button only, no icon, the application's name as caption.
  std::function<void(QWidget*, const QString& text)> showMessage;

  static DialogPrompts Interactive();
};

class CSysprobeDlg : public QDialog {
  Q_OBJECT

 public:
  // Control IDs of the dialog template.
  enum ControlId { IDC_REPORT = 1001, IDC_DESCRIPTION = 1002, IDC_STEPS = 1003, IDC_SAVE = 1004, IDC_REFRESH = 1005,
                   IDC_SENDMAIL = 5, IDCANCEL_BUTTON = 2 };

  using ReportBuilder = std::function<void(std::string& report)>;

  CSysprobeDlg(ReportBuilder buildReport, DialogPrompts prompts, QWidget* parent = nullptr);

  const std::string& ReportText() const { return m_strReport; }
  QPlainTextEdit* Edit(ControlId id) const;
  QPushButton* Button(ControlId id) const;

  void OnRefresh();
  void OnSaveReport();
  void OnSendMail();
  void ShowAbout();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildSystemReport();
  std::string ComposeBugReport() const;

  std::string m_strReport;
  QIcon m_hIcon;
  ReportBuilder buildReport_;
  DialogPrompts prompts_;
  QPlainTextEdit* report_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPlainTextEdit* steps_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* mail_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace kv::sysprobe
