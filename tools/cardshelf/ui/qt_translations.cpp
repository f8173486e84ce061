// Qt's translations for the locale that goes with the kit's Chinese windows.
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv::ui {

QLocale QtTranslationLocale(const QLocale& system) {
  if (system.language() == QLocale::Chinese && system.script() == QLocale::TraditionalChineseScript) {
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  }
  return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool InstallQtTranslations() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  // "qtbase" holds the texts of the widgets' standard dialogs and buttons.
  auto* translator = new QTranslator(application);
  if (!translator->load(QtTranslationLocale(QLocale::system()), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kv::ui
