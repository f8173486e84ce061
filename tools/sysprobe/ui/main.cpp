// sysprobe: the diagnostic dialog; the program ends with it.
#include <QApplication>

#include "sysprobe/system_report.h"
#include "sysprobe_dlg.h"
#include "ui/qt_translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
