// cardshelf: the KV520 image manager.
#include <QApplication>

#include "cardshelf_app.h"
#include "ui/qt_translations.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setDesktopFileName(QStringLiteral("kv520-cardshelf"));
  kv::ui::InstallQtTranslations();
  kv::cardshelf::CCardshelfApp app;
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 1;
  return QApplication::exec();
}
