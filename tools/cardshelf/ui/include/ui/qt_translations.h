// Qt's own texts in Chinese. The kit's windows speak Chinese whatever the desktop's
// language is, so the standard dialogs and buttons that Qt supplies (file dialogs, Yes,
// No, Cancel, edit menus) are loaded in Chinese too: in the user's own variant when the
// desktop's locale is Chinese (Traditional script for Taiwan, Hong Kong and Macau), in
// Simplified Chinese, the kit's own, otherwise. The kit's texts are not translated.
// Every program of the kit calls InstallQtTranslations once its QApplication exists.
//
// Qt formats sizes, dates and file types in a locale too: the default locale becomes the
// same Chinese, and the size and date columns of Qt's file dialogs, which Qt takes from
// the desktop's locale, follow it (ui/file_dialog_columns.h).
#pragma once

#include <QLocale>

namespace kv::ui {

// The locale whose Qt translations go with the kit's windows on a desktop of `system`.
QLocale QtTranslationLocale(const QLocale& system);

// Makes QtTranslationLocale(QLocale::system()) the default locale and installs Qt's
// translations for it into the running application, with the few file-dialog words they
// lack; false (and Qt's English texts) when they are not installed.
bool InstallQtTranslations();

}  // namespace kv::ui
