// Qt's standard dialogs and buttons in Chinese beside the kit's Chinese windows.
#include <QApplication>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QHeaderView>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "ui/file_dialog_columns.h"
#include "ui/qt_translations.h"

namespace kv::ui {
namespace {

// Shows Qt's own file dialog in its detail view; the view.
QTreeView* ShowDetails(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

TEST(QtTranslations, ChineseDesktopsKeepTheirVariantOthersGetSimplifiedChinese) {
  struct Case {
    const char* system;
    const char* chosen;
  };
  const Case cases[] = {
      {"zh_CN", "zh_CN"}, {"zh_SG", "zh_CN"}, {"zh_TW", "zh_TW"}, {"zh_HK", "zh_TW"},
      {"en_US", "zh_CN"}, {"de_DE", "zh_CN"}, {"C", "zh_CN"},
  };
  for (const Case& c : cases) EXPECT_EQ(QtTranslationLocale(QLocale(c.system)).name(), c.chosen) << c.system;
}

TEST(QtTranslations, StandardButtonsAndTheFileDialogSpeakChinese) {
  ASSERT_TRUE(InstallQtTranslations()) << "Qt's translations are not installed";
  QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("确实要删除该目录么? "),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  // The kit's own texts are left as they are.
  EXPECT_EQ(box.text(), QStringLiteral("确实要删除该目录么? "));

  QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("All Files (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
  auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  ASSERT_NE(fileName, nullptr);
  EXPECT_FALSE(fileName->text().contains(QStringLiteral("File"))) << fileName->text().toStdString();
}

// The file dialog's detail view whatever the desktop's locale (the tests run in C.UTF-8 or
// whatever the machine has): a folder's type, a file's size, type and date read Chinese.
TEST(QtTranslations, TheFileDialogsColumnsSpeakChineseToo) {
  ASSERT_TRUE(InstallQtTranslations());
  const platform::testing::TempDir folder("qt-translations-");
  std::filesystem::create_directory(folder.Path() / "sub");
  std::ofstream(folder.Path() / "empty.txt").close();
  QFileDialog dialog(nullptr, QString(), QString::fromStdString(folder.Path().string()));
  QTreeView* view = ShowDetails(dialog);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
  QModelIndex file, sub;
  for (int row = 0; row < 2; ++row) {
    const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
    (name.data().toString() == "sub" ? sub : file) = name;
  }
  ASSERT_TRUE(file.isValid() && sub.isValid());
  const auto shown = [&](const QModelIndex& name, int column) {
    auto* delegate = qobject_cast<CFileDialogColumns*>(view->itemDelegateForColumn(column));
    const QModelIndex cell = name.siblingAtColumn(column);
    return delegate != nullptr ? CFileDialogColumns::Text(cell) : cell.data().toString();
  };
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  EXPECT_EQ(shown(file, 1), chinese.formattedDataSize(0));
  EXPECT_EQ(shown(file, 1), QStringLiteral("0 字节"));
  EXPECT_EQ(shown(file, 3),
            chinese.toString(QFileInfo(QString::fromStdString((folder.Path() / "empty.txt").string())).lastModified(),
                             QLocale::ShortFormat));
  EXPECT_GE(view->header()->sectionSize(3), view->fontMetrics().horizontalAdvance(shown(file, 3)));
  EXPECT_EQ(shown(sub, 1), QString());
  EXPECT_EQ(shown(sub, 2), QStringLiteral("文件夹"));
  EXPECT_EQ(shown(file, 2), QStringLiteral("纯文本文档"));  // text/plain, by its name
}

// The type column shows every type whole, also the long Chinese ones, in the folder the
// dialog opens in and in the one it enters next: as wide as Qt's own item delegate says
// the text needs.
TEST(QtTranslations, TheFileDialogsTypeColumnShowsWholeTypes) {
  ASSERT_TRUE(InstallQtTranslations());
  const platform::testing::TempDir folder("qt-translations-");
  for (const char* name : {"notes.txt", "page.html", "prog.c"}) std::ofstream(folder.Path() / name) << "x";
  std::filesystem::create_directory(folder.Path() / "more");
  for (const char* name : {"bundle.tar.gz", "run.sh"}) std::ofstream(folder.Path() / "more" / name) << "x";
  QFileDialog dialog(nullptr, QString(), QString::fromStdString(folder.Path().string()));
  QTreeView* view = ShowDetails(dialog);
  ASSERT_NE(view, nullptr);
  constexpr int kType = 2;
  const auto types = [&] {
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      shown << view->model()->index(row, kType, view->rootIndex()).data().toString();
    return shown;
  };
  // Every type's whole text fits in the column, by the delegate's own measure.
  const auto allFit = [&] {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.widget = view;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      const QModelIndex cell = view->model()->index(row, kType, view->rootIndex());
      if (view->header()->sectionSize(kType) < view->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
        return false;
    }
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return types().contains(QStringLiteral("纯文本文档")); })) << types().join(", ").toStdString();
  EXPECT_TRUE(QTest::qWaitFor(allFit)) << types().join(", ").toStdString();
  const int before = view->header()->sectionSize(kType);

  dialog.setDirectory(QString::fromStdString((folder.Path() / "more").string()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return types().size() == 2 && !types().contains(QString()); }));
  EXPECT_TRUE(QTest::qWaitFor(allFit)) << types().join(", ").toStdString();
  EXPECT_GT(view->header()->sectionSize(kType), before) << types().join(", ").toStdString();
}

}  // namespace
}  // namespace kv::ui
