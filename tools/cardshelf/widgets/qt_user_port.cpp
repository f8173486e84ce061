// Message boxes and file dialogs through Qt.
#include "qt_user_port.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "cardshelf/texts.h"

namespace kv::cardshelf {

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString pattern = parts[i + 1];
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    QString name = parts[i];
    // Qt reads the patterns from the parentheses of the name.
    const int open = name.lastIndexOf(QLatin1Char('('));
    if (open >= 0) name = name.left(open).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(name, pattern.replace(QLatin1Char(';'), QLatin1Char(' ')));
  }
  return filters.join(QStringLiteral(";;"));
}

void QtUserPort::Tell(const std::string& text) {
  QMessageBox::information(m_parent, QString::fromUtf8(text::kAppTitle), QString::fromStdString(text));
}

bool QtUserPort::Ask(const std::string& text) {
  return QMessageBox::question(m_parent, QString::fromUtf8(text::kAskCaption), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

SaveAnswer QtUserPort::AskSave(const std::string& text) {
  const auto answer =
      QMessageBox::warning(m_parent, QString::fromUtf8(text::kAppTitle), QString::fromStdString(text),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return SaveAnswer::Yes;
  if (answer == QMessageBox::No) return SaveAnswer::No;
  return SaveAnswer::Cancel;
}

std::optional<std::string> QtUserPort::ChooseOpenPath(const std::string& filter) {
  const QString path = QFileDialog::getOpenFileName(m_parent, {}, {}, QtFileFilter(filter), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtUserPort::ChooseSavePath(const std::string& filter, const std::string& suggested,
                                                      const std::string& defaultExtension) {
  QFileDialog dialog(m_parent, {}, {}, QtFileFilter(filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  dialog.selectFile(QString::fromStdString(suggested));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace kv::cardshelf
