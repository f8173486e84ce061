// Message boxes as wide as their caption needs, short texts under long captions included.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/message_box_caption.h"

namespace kv::ui {
namespace {

// The caption's text in the bold title font, with room for an icon and title buttons.
int TitleTextWidth(const QString& caption) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + 100;
}

TEST(MessageBoxCaption, ShortBoxesAreWideEnoughForTheirCaption) {
  struct Case {
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {"KV520加密锁设置工具", "未找到加密锁"},
      {"Projgen", "?"},
      {"Virtual file system  Dialog", "Verify OK!"},
      {"KV520虚拟文件系统管理器", "OK"},
  };
  for (const Case& c : cases) {
    const QString caption = QString::fromUtf8(c.caption);
    QMessageBox plain(QMessageBox::NoIcon, caption, QString::fromUtf8(c.text), QMessageBox::Ok);
    QMessageBox fitted(QMessageBox::NoIcon, caption, QString::fromUtf8(c.text), QMessageBox::Ok);
    FitCaption(fitted);
    plain.show();
    fitted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fitted));
    EXPECT_LT(plain.width(), TitleTextWidth(caption)) << c.caption;  // what the box does by itself
    EXPECT_GE(fitted.width(), TitleTextWidth(caption)) << c.caption;
    EXPECT_LE(fitted.width(), CaptionWidth(caption, QApplication::font()) + 40) << c.caption;
    // A new icon lays the box out again; it stays wide enough.
    fitted.hide();
    fitted.setIcon(QMessageBox::Warning);
    fitted.show();
    EXPECT_GE(fitted.width(), TitleTextWidth(caption)) << c.caption;
  }
}

TEST(MessageBoxCaption, ABoxKeepsTheWidthOfItsTextAndFitsANewCaption) {
  const QString longText(120, QLatin1Char('x'));
  QMessageBox box(QMessageBox::Information, "Projgen", longText, QMessageBox::Ok);
  QMessageBox plain(QMessageBox::Information, "Projgen", longText, QMessageBox::Ok);
  FitCaption(box);
  box.show();
  plain.show();
  EXPECT_EQ(box.width(), plain.width());  // the text is wider than the caption needs
  box.hide();
  box.setText("?");
  box.setWindowTitle(QString(24, QChar(0x5DE5)));
  FitCaption(box);
  box.show();
  EXPECT_GE(box.width(), TitleTextWidth(box.windowTitle()));
}

}  // namespace
}  // namespace kv::ui
