// sysprobe: the diagnostic dialog; the program ends with it.
#include <QApplication>

#include "sysprobe/system_report.h"
#include "sysprobe_dlg.h"
#include "ui/program_command_line.h"
#include "ui/qt_translations.h"

// Lets the command-line helper answer first, with its status becoming the exit code before any
// window exists. It then starts Qt with the arguments left for the toolkit and runs the dialog
// modally. The report builder captures the live CPUID and clocks by reference, so they must
// outlive the dialog.
int main(int argc, char** argv) {
  kv::ui::ProgramCommandLine line(
      argc, argv,
      {"sysprobe", "",
       "The KV520 diagnostic tool: a report of this computer and the tokens present, to save or mail.", 0});
  if (const auto status = line.Answer()) return *status;

  QApplication app(line.ToolkitArgc(), line.ToolkitArgv());
  kv::ui::InstallQtTranslations();
  QApplication::setApplicationName(QStringLiteral("Sysprobe"));
  QApplication::setDesktopFileName(QStringLiteral("kv520-sysprobe"));
  const kv::sysprobe::LiveCpuid cpuid;
  kv::sysprobe::LiveCpuClocks clocks;
  kv::sysprobe::CSysprobeDlg dialog(
      [&](std::string& report) {
        kv::sysprobe::BuildSystemReport(report, kv::sysprobe::ReportSources::Live(cpuid, clocks));
      },
      kv::sysprobe::DialogPrompts::Interactive());
  dialog.exec();
  return 0;
}
