// Projgen: runs the project wizard's dialog until it is closed.
#include <QApplication>

#include "projgen/program_dirs.h"
#include "projgen/recent_paths.h"
#include "projgen_dialog.h"
#include "ui/program_command_line.h"
#include "ui/qt_translations.h"

// The description and the trailing 0 go to ProgramCommandLine, which answers the command line
// itself before any Qt object exists.
int main(int argc, char* argv[]) {
  kv::ui::ProgramCommandLine line(
      argc, argv,
      {"projgen", "",
       "The KV520 project wizard: sets up the Keil IDE for token projects and generates new projects.", 0});
  // When Answer gives a status, the program exits with it and no window is made.
  if (const auto status = line.Answer()) return *status;

  QApplication app(line.ToolkitArgc(), line.ToolkitArgv());
  kv::ui::InstallQtTranslations();
  QApplication::setApplicationName("Projgen");
  QApplication::setDesktopFileName(QStringLiteral("kv520-projgen"));
  const kv::projgen::RecentPaths recent;
  // `recent` is declared first so that it outlives the dialog, which keeps a reference to it.
  kv::projgen::CProjgenDlg dialog(recent, kv::projgen::GetProgramDirs());
  // Blocks until the dialog closes; the program then returns 0 whatever was done in it.
  dialog.exec();
  return 0;
}
