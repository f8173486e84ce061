// Enter and Escape on each page of the main window, pressed where the user's focus is:
// Enter runs the shown page's action (on the run page only a focused button), Escape does
// nothing on any page; on the page bar Enter does nothing and Escape ends the program.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "copy_vfs_dialog.h"
#include "init_workers.h"
#include "outlook_bar.h"
#include "page_set.h"
#include "platform/testing/temp_dir.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "tokenforge_dlg.h"
#include "ui/hex_edit.h"
#include "ui/testing/user_input.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;

// The first line edit of the page that a user can click into (read-only on the hardware
// page).
QLineEdit* FirstEdit(QWidget* page) {
  for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
    if (edit->isVisible() && edit->isEnabled()) return edit;
  }
  return nullptr;
}

// The messages a key pressed on `focused` brings up (each one answered with OK). The
// widget must have the focus again after an earlier message: the window is activated
// again, as a window manager does when a message box closes.
QStringList MessagesAfter(QWidget* focused, Qt::Key key, int expected) {
  focused->window()->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(focused->window()));
  EXPECT_TRUE(QTest::qWaitFor([focused] { return focused->hasFocus(); }));
  ModalDriver driver;
  for (int i = 0; i < expected + 1; ++i) driver.AcceptMessage();  // one more: none may come
  QTest::keyClick(focused, key);
  return driver.Messages();
}

class PageKeys : public testing::WithTestApplication, public ::testing::Test {
 protected:
  PageKeys() {
    window_.KillPresenceTimer();
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // No token: each action ends with a message before any device work.
  platform::testing::TempDir noTokens_{"tokenforge-keys-"};
  platform::testing::ScopedEnv runtimeDir_{"KV520_RUNTIME_DIR", noTokens_.Path().string()};
  CTokenforgeDlg window_;
};

TEST_F(PageKeys, EnterRunsTheShownPagesActionAndEscapeDoesNothing) {
  const QString seedMissing = QStringLiteral("请输入客户号种子码");
  const QStringList expected[kPageCount] = {{seedMissing}, {kNoTokenText}, {}, {kNoTokenText}, {kNoTokenText},
                                            {kNoTokenText}};
  for (int page = 0; page < kPageCount; ++page) {
    window_.ShowPage(page);
    QLineEdit* edit = FirstEdit(window_.Page(page));
    ASSERT_NE(edit, nullptr) << page;
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(edit)) << page;
    ASSERT_TRUE(edit->hasFocus()) << page;

    EXPECT_EQ(MessagesAfter(edit, Qt::Key_Escape, 0), QStringList{}) << page;
    EXPECT_TRUE(window_.isVisible()) << page;
    EXPECT_EQ(window_.CurrentPage(), page);
    EXPECT_TRUE(edit->hasFocus()) << page;

    EXPECT_EQ(MessagesAfter(edit, Qt::Key_Return, expected[page].size()), expected[page]) << page;
    EXPECT_EQ(MessagesAfter(edit, Qt::Key_Enter, expected[page].size()), expected[page]) << page;
    EXPECT_TRUE(window_.isVisible()) << page;
  }
}

TEST_F(PageKeys, EnterOnAFocusedButtonPressesThatButton) {
  window_.ShowPage(2);  // the run page: its quick-edit button wants a selection first
  auto* quickEdit = window_.Page(2)->findChild<QPushButton*>("button1025");
  ASSERT_NE(quickEdit, nullptr);
  quickEdit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(MessagesAfter(quickEdit, Qt::Key_Return, 1), QStringList{QStringLiteral("请选择快速编辑插入点")});
}

// Every button of every page, tabbed to and Enter pressed: that button is pressed and no
// other (the messages and file dialogs it brings up are closed).
TEST_F(PageKeys, EnterOnEachFocusedButtonPressesThatButtonAlone) {
  int buttons = 0;
  for (int page = 0; page < kPageCount; ++page) {
    window_.ShowPage(page);
    for (QPushButton* button : window_.Page(page)->findChildren<QPushButton*>()) {
      if (!button->isVisible() || !button->isEnabled()) continue;
      SCOPED_TRACE(button->text().toStdString());
      ++buttons;
      window_.activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window_; }));
      ASSERT_TRUE(ui::testing::ClickWhereDrawn(window_.Bar()));
      ASSERT_TRUE(ui::testing::TabTo(button));
      EXPECT_EQ(ui::testing::ButtonsClickedBy(&window_), std::vector<QPushButton*>{button});
      EXPECT_TRUE(window_.isVisible());
    }
  }
  EXPECT_GE(buttons, kPageCount);
}

// Alt+F in the run page's input editor is the quick-edit button's mnemonic, not a
// character: the button asks for an insertion point and the bytes stay as they were.
TEST_F(PageKeys, AltFInTheRunPagesEditorPressesQuickEdit) {
  window_.ShowPage(2);
  auto* run = window_.Page(2);
  ui::CHexEdit* editor = run->findChild<ui::CHexEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setFocus(Qt::TabFocusReason);
  std::vector<uint8_t> before(static_cast<size_t>(editor->Logic().Length()));
  editor->GetData(before.data(), static_cast<int>(before.size()));
  ModalDriver driver;
  driver.AcceptMessage();
  QTest::keyClick(editor, Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&driver] { return driver.Done(); }));  // a mnemonic clicks animated
  EXPECT_EQ(driver.Messages(), QStringList{QStringLiteral("请选择快速编辑插入点")});
  std::vector<uint8_t> after(before.size());
  editor->GetData(after.data(), static_cast<int>(after.size()));
  EXPECT_EQ(after, before);
}

TEST_F(PageKeys, OnThePageBarEnterDoesNothingAndEscapeEndsTheProgram) {
  window_.ShowPage(5);
  ASSERT_TRUE(ui::testing::ClickWhereDrawn(window_.Bar()));
  ASSERT_TRUE(window_.Bar()->hasFocus());
  EXPECT_EQ(MessagesAfter(window_.Bar(), Qt::Key_Return, 0), QStringList{});
  EXPECT_TRUE(window_.isVisible());
  QTest::keyClick(window_.Bar(), Qt::Key_Escape);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.result(), QDialog::Rejected);
}

// The batch dialog's one button ends the batch on Enter too; from its count fields Enter
// presses nothing (the dialog has no default button).
TEST(BatchDialogKeys, EnterOnCloseEndsTheBatch) {
  testing::TestApplication();
  InitOptions options;
  options.batch = 1;
  for (const bool onClose : {false, true}) {
    CCopyVfsDialog dialog(options);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(dialog.findChildren<QLineEdit*>().first()));
    if (onClose) {
      ASSERT_TRUE(ui::testing::TabTo(dialog.CloseButton()));
    }
    EXPECT_EQ(ui::testing::ButtonsClickedBy(&dialog),
              onClose ? std::vector<QPushButton*>{dialog.CloseButton()} : std::vector<QPushButton*>{});
    EXPECT_EQ(dialog.isVisible(), !onClose);
  }
}

}  // namespace
}  // namespace kv::tokenforge
