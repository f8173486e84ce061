// Message boxes wide enough for their caption. A message box sizes itself to its text and
// buttons, so a short text under a long caption (the application's name) leaves the
// title bar too narrow and the window system cuts the caption ("KV5... 工具"). Every
// message box of the kit goes through FitCaption before it is shown.
//
//   QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
//   kv::ui::FitCaption(box);
//   box.exec();
#pragma once

#include <QString>

class QFont;
class QMessageBox;

namespace kv::ui {

// The width a window needs for its title bar to show `caption` whole: the caption in the
// title bar's (bold) font, beside the window's icon and its title-bar buttons.
int CaptionWidth(const QString& caption, const QFont& font);

// Makes the box at least CaptionWidth of its current caption wide (calling it again after
// the caption changed fits the new one).
void FitCaption(QMessageBox& box);

}  // namespace kv::ui
