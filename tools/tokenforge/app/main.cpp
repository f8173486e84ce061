// tokenforge: the device setup tool for one inserted KV520 token.
#include <QApplication>

#include "tokenforge/messages.h"
#include "tokenforge_dlg.h"
#include "tokenforge_icons.h"
#include "ui/dialog_units.h"
#include "ui/qt_translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  kv::ui::InstallQtTranslations();
  QApplication::setApplicationName(kv::tokenforge::kAppName);
  QApplication::setDesktopFileName(QStringLiteral("kv520-tokenforge"));
  QApplication::setFont(kv::ui::DialogFont());
  QApplication::setWindowIcon(kv::tokenforge::TokenforgeIcon(kv::tokenforge::TokenforgeIconId::Main));
  kv::tokenforge::CTokenforgeDlg dialog;
  dialog.exec();  // the program ends when the main window closes
  return 0;
}
