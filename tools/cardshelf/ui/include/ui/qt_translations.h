// Qt's own texts in Chinese. The kit's windows speak Chinese whatever the desktop's
// language is, so the standard dialogs and buttons that Qt supplies (file dialogs, Yes,
// No, Cancel, edit menus) are loaded in Chinese too: in the user's own variant when the
// desktop's locale is Chinese (Traditional script for Taiwan, Hong Kong and Macau), in
// Simplified Chinese, the kit's own, otherwise. The kit's texts are not translated.
// Every program of the kit calls InstallQtTranslations once its QApplication exists.
#pragma once

#include <QLocale>

namespace kv::ui {

// The locale whose Qt translations go with the kit's windows on a desktop of `system`.
QLocale QtTranslationLocale(const QLocale& system);

// Installs Qt's translations for QtTranslationLocale(QLocale::system()) into the running
// application; false (and Qt's English texts) when they are not installed.
bool InstallQtTranslations();

}  // namespace kv::ui
