// Projgen: runs the project wizard's dialog until it is closed.
#include <QApplication>

#include "projgen/program_dirs.h"
#include "projgen/recent_paths.h"
#include "projgen_dialog.h"
#include "ui/qt_translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  kv::ui::InstallQtTranslations();
  QApplication::setApplicationName("Projgen");
  QApplication::setDesktopFileName(QStringLiteral("kv520-projgen"));
  const kv::projgen::RecentPaths recent;
  kv::projgen::CProjgenDlg dialog(recent, kv::projgen::GetProgramDirs());
  dialog.exec();
  return 0;
}
