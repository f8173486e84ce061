// The Qt dialogs on the offscreen platform: controls and texts, typing into the name
// field, the path combo's drop-down and generation through the OK button, and the
// installation-folder dialog's two faces.
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "get_keil_path_dialog.h"
#include "kit_fixture.h"
#include "projgen/recent_paths.h"
#include "projgen_dialog.h"
#include "qt_user_prompts.h"
#include "scripted_prompts.h"
#include "ui/message_box_caption.h"
#include "ui/testing/user_input.h"

namespace kv::projgen {
namespace {

namespace fs = std::filesystem;

// findChildren searches all descendants, so the texts of every label and push button are collected
// wherever the layout places them.
QStringList Labels(const QWidget& widget) {
  QStringList texts;
  for (const auto* label : widget.findChildren<QLabel*>()) texts << label->text();
  for (const auto* button : widget.findChildren<QPushButton*>()) texts << button->text();
  return texts;
}

class ProjgenWidgetTest : public ::testing::Test {
 protected:
  testing::KitFixture kit_;
  testing::ScriptedPrompts prompts_;
  RecentPaths recent_{kit_.Folder() / "config" / "projgen.ini"};
};

// On open, the model list has three entries, the path list holds the default folder and
// "<Browse...>", and OK is disabled.
TEST_F(ProjgenWidgetTest, DialogShowsItsControlsAndFollowsTheName) {
  CProjgenDlg dialog(recent_, kit_.Dirs(), &prompts_);
  EXPECT_EQ(dialog.windowTitle(), "KV520 Keil工程向导");
  const QStringList texts = Labels(dialog);
  for (const char* text : {"工程名称：", "工程路径：", "工程模式：", "&...", "确定", "取消", "配置keil 环境"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  ASSERT_EQ(dialog.ModelBox()->count(), 3);
  EXPECT_EQ(dialog.ModelBox()->itemText(1), "Compact Mode");
  EXPECT_EQ(dialog.PathBox()->count(), 2);
  EXPECT_EQ(dialog.PathBox()->itemText(1), "<Browse...>");
  EXPECT_FALSE(dialog.OkButton()->isEnabled());

  // Real key clicks go through the name field's change signal, so the path text follows each
  // letter and OK turns on.
  QTest::keyClicks(dialog.NameEdit(), "ab");
  EXPECT_EQ(dialog.PathBox()->currentText().toStdString(), DefaultProjectFolder() + "ab");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_EQ(dialog.NameEdit()->maxLength(), 63);

  // At most 255 typed characters in the path field, and typing keeps the cursor in place.
  QLineEdit* path = dialog.PathBox()->lineEdit();
  // 250 characters plus ten typed at position 10: the 255 limit lets only five in, so the cursor
  // ends at 10 + 5 = 15.
  path->setText(QString(250, 'p'));
  path->setCursorPosition(10);
  QTest::keyClicks(path, "0123456789");
  EXPECT_EQ(path->text().size(), 255);
  EXPECT_EQ(path->cursorPosition(), 15);
}

TEST_F(ProjgenWidgetTest, OkGeneratesAndTheDialogStaysWithAClearedName) {
  CProjgenDlg dialog(recent_, kit_.Dirs(), &prompts_);
  // The opener does nothing, so a Yes answer could not open a real folder.
  dialog.SetFolderOpener([](const std::string&) {});
  dialog.PathBox()->lineEdit()->clear();
  QTest::keyClicks(dialog.PathBox()->lineEdit(), QString::fromStdString(kit_.Projects().string() + "/"));
  QTest::keyClicks(dialog.NameEdit(), "demo");
  dialog.ModelBox()->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
  // signal is emitted by hand for the dialog to take model 1.
  emit dialog.ModelBox()->activated(1);
  prompts_.Answer(MessageAnswer::No);
  // No answers the question after a successful generation; the dialog stays open with the name
  // cleared and the base first in the list.
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(fs::exists(kit_.Projects() / "demo" / "compact_mode.lib"));
  EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_EQ(dialog.PathBox()->itemText(0).toStdString(), kit_.Projects().string() + "/");
  EXPECT_EQ(dialog.PathBox()->currentText().toStdString(), kit_.Projects().string() + "/");
}

// Without candidates the combo is hidden and the edit shown; a missing folder is refused with one
// message and the dialog is not accepted, an existing one is accepted and returned by GetPath.
TEST_F(ProjgenWidgetTest, KeilPathDialogShowsTheEditWithoutCandidatesAndRefusesMissingFolders) {
  const std::vector<std::string> none;
  CGetKeilPathDlg dialog(none, prompts_);
  EXPECT_EQ(dialog.windowTitle(), "请输入Keil安装路径");
  EXPECT_TRUE(Labels(dialog).contains("提示：如果Keil 没有安装，请在安装之后再运行本步骤。"));
  EXPECT_TRUE(dialog.PathCombo()->isHidden());
  EXPECT_FALSE(dialog.PathEdit()->isHidden());
  dialog.PathEdit()->setText(QString::fromStdString((kit_.Folder() / "nowhere").string()));
  dialog.OnOK();
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"路径不存在！"}));
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  dialog.PathEdit()->setText(QString::fromStdString(kit_.Root().string()));
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetPath(), kit_.Root().string());
}

// The order ignores case: by byte value 'Z' sorts before 'a', yet "/opt/keil/alpha" comes first
// and is selected.
TEST_F(ProjgenWidgetTest, KeilPathDialogListsCandidatesSortedWithTheFirstSelected) {
  const std::vector<std::string> candidates{"/opt/keil/Zeta", "/opt/keil/alpha"};
  CGetKeilPathDlg dialog(candidates, prompts_);
  EXPECT_TRUE(dialog.PathEdit()->isHidden());
  ASSERT_EQ(dialog.PathCombo()->count(), 2);
  EXPECT_EQ(dialog.PathCombo()->itemText(0), "/opt/keil/alpha");
  EXPECT_EQ(dialog.PathCombo()->currentText(), "/opt/keil/alpha");
}

// At open the focus is in the path list with the first candidate selected: a path typed
// then replaces it.
TEST_F(ProjgenWidgetTest, KeilPathTypedAtOpenReplacesTheFirstCandidate) {
  const std::vector<std::string> candidates{"/opt/keil/Zeta", "/opt/keil/alpha"};
  CGetKeilPathDlg dialog(candidates, prompts_);
  // The dialog must be shown and active before focus and selection are real, so the test waits for
  // that.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
  ASSERT_EQ(QApplication::focusWidget(), dialog.PathCombo());
  EXPECT_EQ(dialog.PathCombo()->lineEdit()->selectedText(), "/opt/keil/alpha");
  QTest::keyClicks(QApplication::focusWidget(), "/srv/keil");
  EXPECT_EQ(dialog.PathCombo()->currentText(), "/srv/keil");
}

// Enter where the user tabbed to: a focused button is pressed and no other; from the
// fields and the mode list the default OK generates the project.
TEST_F(ProjgenWidgetTest, EnterPressesTheFocusedButtonElseOk) {
  // focus is where Tab leaves the focus, pressed is the button Return must click, generated
  // whether a project folder appears.
  struct Case {
    const char* focus;  // a button's text, or "name" or "mode"
    const char* pressed;
    bool generated;
  };
  const Case cases[] = {
      {"&...", "&...", false}, {"配置keil 环境", "配置keil 环境", false}, {"确定", "确定", true},
      {"取消", "取消", false},   {"name", "确定", true},                  {"mode", "确定", true},
  };
  // picked counts picker calls over all cases; each case compares it with its value before Return.
  int picked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    // The name is "p" plus the case's index, so each case generates into its own folder, from "p0"
    // to "p5", and a leftover folder cannot pass a later case.
    const std::string name = std::string("p") + std::to_string(&c - cases);
    CProjgenDlg dialog(recent_, kit_.Dirs(), &prompts_);
    dialog.SetFolderOpener([](const std::string&) {});
    // The picker returns no folder, as a cancel, so "&..." changes nothing but the count.
    dialog.SetFolderPicker([&picked](const std::string&) -> std::optional<std::string> {
      ++picked;
      return std::nullopt;
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    // Clicking where the widget is drawn gives it focus as a user would, before its text is
    // replaced.
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PathBox()->lineEdit()));
    dialog.PathBox()->lineEdit()->clear();
    QTest::keyClicks(dialog.PathBox()->lineEdit(), QString::fromStdString(kit_.Projects().string() + "/"));
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.NameEdit()));
    QTest::keyClicks(dialog.NameEdit(), QString::fromStdString(name));
    // The name field and the mode list are picked by keyword; otherwise the button with the case's
    // text becomes the target.
    QWidget* target = std::string(c.focus) == "name"   ? static_cast<QWidget*>(dialog.NameEdit())
                      : std::string(c.focus) == "mode" ? dialog.ModelBox()
                                                       : nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(c.focus)) target = button;
    }
    ASSERT_TRUE(kv::ui::testing::TabTo(target));
    // Only a generating case gets the success question, so only then is an answer queued.
    if (c.generated) prompts_.Answer(MessageAnswer::No);  // the question after a generation
    const int pickedBefore = picked;
    QStringList opened;
    // Returns the buttons clicked by one Return and, in opened, the titles of dialogs opened
    // meanwhile; exactly one button must be clicked.
    const std::vector<QPushButton*> pressed = kv::ui::testing::ButtonsClickedBy(&dialog, Qt::Key_Return, &opened);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0]->text(), QString::fromUtf8(c.pressed));
    EXPECT_EQ(fs::exists(kit_.Projects() / name), c.generated);
    EXPECT_EQ(picked - pickedBefore, std::string(c.pressed) == "&..." ? 1 : 0);
    // The button that configures the installation folder opens the dialog with that title and
    // nothing else does.
    EXPECT_EQ(opened, std::string(c.pressed) == "配置keil 环境" ? QStringList{"请输入Keil安装路径"} : QStringList{});
    // Only Cancel closes the dialog; OK leaves it open after generating.
    EXPECT_EQ(dialog.isVisible(), std::string(c.pressed) != "取消");
  }
}

// The edit holds an existing folder, so OK, or Return from the edit, accepts; "&..." opens one
// file dialog and leaves the dialog open.
TEST_F(ProjgenWidgetTest, KeilPathDialogTakesEnterOnItsFocusedButton) {
  struct Case {
    const char* focus;  // a button's text, or "path"
    const char* pressed;
    int fileDialogs;
    bool accepted;
  };
  const Case cases[] = {
      {"&...", "&...", 1, false}, {"确定", "确定", 0, true}, {"取消", "取消", 0, false}, {"path", "确定", 0, true}};
  const std::vector<std::string> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    CGetKeilPathDlg dialog(none, prompts_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PathEdit()));
    QTest::keyClicks(dialog.PathEdit(), QString::fromStdString(kit_.Root().string()));
    QWidget* target = dialog.PathEdit();
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(c.focus)) target = button;
    }
    ASSERT_TRUE(kv::ui::testing::TabTo(target));
    QStringList opened;
    const std::vector<QPushButton*> pressed = kv::ui::testing::ButtonsClickedBy(&dialog, Qt::Key_Return, &opened);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0]->text(), QString::fromUtf8(c.pressed));
    EXPECT_EQ(opened.size(), c.fileDialogs);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dialog.isVisible(), std::string(c.pressed) == "&...");
  }
}

// The program's message boxes: as wide as the caption needs, and the answer of the
// button that closed them.
TEST(QtUserPromptsBoxes, ShowTheirWholeCaptionAndAnswerTheirButton) {
  QWidget owner;
  QtUserPrompts prompts(&owner);
  int width = 0, needed = 0;
  // Show blocks in the message box's own event loop, so a zero-delay timer runs once that box is
  // the active modal widget, measures it and clicks No; if no box is there it returns and the
  // answer check fails.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    width = box->width();
    needed = kv::ui::CaptionWidth(box->windowTitle(), QApplication::font());
    box->button(QMessageBox::No)->click();
  });
  // The box must be at least as wide as its caption needs and must return the answer of the button
  // clicked.
  EXPECT_EQ(prompts.Show({"?", kAppCaption, MessageIcon::Question, MessageButtons::YesNo}), MessageAnswer::No);
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace kv::projgen
