// Qt's standard dialogs and buttons in Chinese beside the kit's Chinese windows.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ui/qt_translations.h"

namespace kv::ui {
namespace {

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

}  // namespace
}  // namespace kv::ui
