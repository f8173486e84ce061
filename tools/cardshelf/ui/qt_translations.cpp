// Qt's translations for the locale that goes with the kit's Chinese windows.
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstring>

#include "ui/file_dialog_columns.h"

namespace kv::ui {
namespace {

// Texts of the file dialogs that Qt's Chinese translations leave out: the type column's
// words for what is not a file (a file's type is its MIME type's name, which the default
// locale gives).
class MissingQtTexts : public QTranslator {
 public:
  explicit MissingQtTexts(QObject* parent) : QTranslator(parent) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (context == nullptr || source == nullptr || std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static constexpr const char* kTexts[][2] = {
        {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
    for (const auto& [english, chinese] : kTexts) {
      if (std::strcmp(source, english) == 0) return QString::fromUtf8(chinese);
    }
    return {};
  }
};

}  // namespace

QLocale QtTranslationLocale(const QLocale& system) {
  if (system.language() == QLocale::Chinese && system.script() == QLocale::TraditionalChineseScript) {
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  }
  return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool InstallQtTranslations() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  const QLocale chinese = QtTranslationLocale(QLocale::system());
  // Numbers, sizes, dates and file types that Qt formats in the default locale.
  QLocale::setDefault(chinese);
  LocalizeEveryFileDialog();
  // Installed first, asked last: Qt's own translation wins where it has the text.
  QCoreApplication::installTranslator(new MissingQtTexts(application));
  // "qtbase" holds the texts of the widgets' standard dialogs and buttons.
  auto* translator = new QTranslator(application);
  if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kv::ui
