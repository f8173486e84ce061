// tokenforge: the device setup tool for one inserted KV520 token.
#include <QApplication>

#include "tokenforge/messages.h"
#include "tokenforge_dlg.h"
#include "tokenforge_icons.h"
#include "ui/dialog_units.h"
#include "ui/program_command_line.h"
#include "ui/qt_translations.h"

int main(int argc, char* argv[]) {
  kv::ui::ProgramCommandLine line(
      argc, argv,
      {"tokenforge", "",
       "The KV520 token setup tool: initialises the one inserted token, downloads and runs its files,\n"
       "sets its PINs, makes RSA key pairs and shows its hardware information.",
       0});
  // When the command line already yields an exit status, the program returns it before any toolkit
  // object or window exists.
  if (const auto status = line.Answer()) return *status;

  // The toolkit gets only its share of the arguments. It must exist before the translation, name,
  // font and icon calls that follow.
  QApplication app(line.ToolkitArgc(), line.ToolkitArgv());
  kv::ui::InstallQtTranslations();
  QApplication::setApplicationName(kv::tokenforge::kAppName);
  QApplication::setDesktopFileName(QStringLiteral("kv520-tokenforge"));
  QApplication::setFont(kv::ui::DialogFont());
  QApplication::setWindowIcon(kv::tokenforge::TokenforgeIcon(kv::tokenforge::TokenforgeIconId::Main));
  kv::tokenforge::CTokenforgeDlg dialog;
  // The dialog's result is not read, so the process always exits with 0 here.
  dialog.exec();  // the program ends when the main window closes
  return 0;
}
