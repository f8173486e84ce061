// The size and date columns of Qt's file dialogs in the kit's locale. Qt's file dialog
// takes them from the desktop's locale (QLocale::system()), which the program cannot
// change: on a desktop without a Chinese locale they read "0 bytes" and "13 Dec 2026"
// beside Chinese labels. The columns' delegate shows them in the default locale
// (QLocale(), which InstallQtTranslations sets to the kit's Chinese) instead. The type
// column, which Qt sizes for a short English type, is kept as wide as the longest type the
// dialog lists, so that Chinese types ("纯文本文档") are not cut.
#pragma once

#include <QStyledItemDelegate>

class QFileDialog;

namespace kv::ui {

class CFileDialogColumns : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The text the view shows for `index` of the dialog's file model (through its proxies):
  // a file's size and a modification time in the default locale; any other cell's own.
  static QString Text(const QModelIndex& index);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Gives the detail view of `dialog` (Qt's own widgets, not a desktop's native dialog) the
// delegate for its size and date columns, a date column wide enough for its dates and a
// type column that follows its types, once.
void LocalizeFileDialogColumns(QFileDialog* dialog);

// From now on every QFileDialog of the application gets LocalizeFileDialogColumns as it is
// shown.
void LocalizeEveryFileDialog();

}  // namespace kv::ui
