// Message boxes and file dialogs through Qt.
#include "qt_user_port.h"

#include <QFileDialog>
#include <QMessageBox>

#include "cardshelf/texts.h"
#include "ui/file_filter.h"
#include "ui/message_box_caption.h"

namespace kv::cardshelf {
namespace {

// Runs a modal box over `parent` and blocks until it closes. exec's result is cast back to the
// button that was pressed.
QMessageBox::StandardButton RunBox(QWidget* parent, QMessageBox::Icon icon, const char* caption,
                                   const std::string& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QString::fromUtf8(caption), QString::fromStdString(text), buttons, parent);
  box.setDefaultButton(defaultButton);
  kv::ui::FitCaption(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Converts the port's filter string into Qt's filter syntax through kv::ui::QtFileFilter.
QString QtFilter(const std::string& filter) { return QString::fromStdString(kv::ui::QtFileFilter(filter)); }

}  // namespace

// Tell and TellFailure differ only in their icon: information or critical.
void QtUserPort::Tell(const std::string& text) {
  RunBox(m_parent, QMessageBox::Information, text::kAppTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUserPort::TellFailure(const std::string& text) {
  RunBox(m_parent, QMessageBox::Critical, text::kAppTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

// The default button is No, so Enter answers no. Only Yes gives true.
bool QtUserPort::Ask(const std::string& text) {
  return RunBox(m_parent, QMessageBox::Question, text::kAskCaption, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

// Yes is the default button. Any result other than Yes or No, including closing the box, counts as
// Cancel.
SaveAnswer QtUserPort::AskSave(const std::string& text) {
  const QMessageBox::StandardButton answer =
      RunBox(m_parent, QMessageBox::Warning, text::kAppTitle, text,
             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return SaveAnswer::Yes;
  if (answer == QMessageBox::No) return SaveAnswer::No;
  return SaveAnswer::Cancel;
}

// An empty path from the dialog means it was cancelled. The non-native Qt dialog is used.
std::optional<std::string> QtUserPort::ChooseOpenPath(const std::string& filter) {
  const QString path = QFileDialog::getOpenFileName(m_parent, {}, {}, QtFilter(filter), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

// The suggested name is preselected, and the default suffix is added when a typed name has none. A
// rejected dialog or one with no selection gives nothing.
std::optional<std::string> QtUserPort::ChooseSavePath(const std::string& filter, const std::string& suggested,
                                                      const std::string& defaultExtension) {
  QFileDialog dialog(m_parent, {}, {}, QtFilter(filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  dialog.selectFile(QString::fromStdString(suggested));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace kv::cardshelf
