// The dialog on the offscreen platform: its controls, refresh, saving and mailing with
// the user's answers scripted.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "sysprobe/bug_report.h"
#include "about_dlg.h"
#include "sysprobe_dlg.h"
#include "ui/message_box_caption.h"
#include "ui/testing/file_dialog_probe.h"
#include "ui/testing/user_input.h"

namespace kv::sysprobe {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// The binary read keeps the saved CR LF. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A dialog whose report counts its builds, and whose prompts answer from the test.
struct Harness {
  // builds counts the report builds, and each built report contains that count, so a test can tell
  // which build the dialog shows.
  int builds = 0;
  // saveAsks counts the file prompts. saveName is what the prompt returns, and an empty name acts
  // as a cancel.
  int saveAsks = 0;
  QString saveName;
  // replace is the answer to the replace question. asked records every file the question named,
  // and messages records every message shown.
  bool replace = false;
  QStringList asked, messages;
  std::unique_ptr<CSysprobeDlg> dialog;

  // The prompts and the builder capture this, so a Harness must stay where it was built for as
  // long as its dialog lives.
  Harness() {
    DialogPrompts prompts;
    prompts.chooseSaveFile = [this](QWidget*) {
      ++saveAsks;
      return saveName;
    };
    prompts.confirmReplace = [this](QWidget*, const QString& file) {
      asked << file;
      return replace;
    };
    prompts.showMessage = [this](QWidget*, const QString& text) { messages << text; };
    // The constructor builds the report once, so builds is already 1 when the Harness exists.
    dialog = std::make_unique<CSysprobeDlg>(
        [this](std::string& report) { report = "系统\r\n\t第" + std::to_string(++builds) + "次\r\n"; }, prompts);
  }
  // Sets the edit's whole text directly, not through key presses.
  void Type(CSysprobeDlg::ControlId id, const QString& text) {
    dialog->Edit(id)->setFocus();
    dialog->Edit(id)->setPlainText(text);
  }
};

TEST(CSysprobeDlg, ShowsTheReportBuiltAtStartAndOnRefresh) {
  Harness h;
  EXPECT_EQ(h.dialog->windowTitle(), QStringLiteral("KV520系统诊断工具"));
  EXPECT_EQ(h.builds, 1);
  QPlainTextEdit* report = h.dialog->Edit(CSysprobeDlg::IDC_REPORT);
  EXPECT_TRUE(report->isReadOnly());
  EXPECT_FALSE(h.dialog->Edit(CSysprobeDlg::IDC_DESCRIPTION)->isReadOnly());
  // The report edit shows the built CR LF line ends as plain LF.
  EXPECT_EQ(report->toPlainText(), QStringLiteral("系统\n\t第1次\n"));
  QTest::mouseClick(h.dialog->Button(CSysprobeDlg::IDC_REFRESH), Qt::LeftButton);
  EXPECT_EQ(h.builds, 2);
  EXPECT_EQ(report->toPlainText(), QStringLiteral("系统\n\t第2次\n"));

  const struct {
    CSysprobeDlg::ControlId id;
    const char* text;
  } buttons[] = {{CSysprobeDlg::IDC_REFRESH, "刷新信息"},
                 {CSysprobeDlg::IDC_SAVE, "保存信息"},
                 {CSysprobeDlg::IDC_SENDMAIL, "发送邮件"},
                 {CSysprobeDlg::IDCANCEL_BUTTON, "取消"}};
  // The table holds UTF-8 bytes, so each label is converted with fromUtf8 before the comparison.
  for (const auto& b : buttons) EXPECT_EQ(h.dialog->Button(b.id)->text(), QString::fromUtf8(b.text));
  QStringList labels;
  for (const QLabel* label : h.dialog->findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("问题描述：")));
  EXPECT_TRUE(labels.contains(QStringLiteral("重现问题的步骤：")));
}

TEST(CSysprobeDlg, SavesTheProblemReportUnderTheSaveRules) {
  TempDir dir;
  Harness h;
  // The LF typed in the description becomes CR LF in the file. The report edit's LF line ends also
  // go back to CR LF, which is why the expected text is built from the first report with CR LF.
  h.Type(CSysprobeDlg::IDC_DESCRIPTION, QStringLiteral("它坏了\n再试"));
  h.Type(CSysprobeDlg::IDC_STEPS, QStringLiteral("1. 插入"));
  h.saveName = QString::fromStdString((dir.Path() / "report").string());
  QTest::mouseClick(h.dialog->Button(CSysprobeDlg::IDC_SAVE), Qt::LeftButton);
  const std::string expected = ComposeBugReport("系统\r\n\t第1次\r\n", "它坏了\r\n再试", "1. 插入");
  EXPECT_EQ(ReadAll(dir.Path() / "report.txt"), expected);
  // report.txt did not exist yet, so there was no replace question and no message.
  EXPECT_TRUE(h.asked.isEmpty());
  EXPECT_TRUE(h.messages.isEmpty());

  // "report" again: report.txt would be replaced, so the user is asked; No keeps it.
  h.Type(CSysprobeDlg::IDC_STEPS, QStringLiteral("changed"));
  // Calls the save slot directly instead of clicking. saveName is still "report", which now
  // resolves to the existing report.txt.
  h.dialog->OnSaveReport();
  EXPECT_EQ(h.asked, QStringList{QString::fromStdString((dir.Path() / "report.txt").string())});
  EXPECT_EQ(ReadAll(dir.Path() / "report.txt"), expected);
  // With the answer Yes, the file is rewritten with the changed steps.
  h.replace = true;
  h.dialog->OnSaveReport();
  EXPECT_NE(ReadAll(dir.Path() / "report.txt"), expected);

  // Cancel in the file dialog: nothing happens; a folder that is not there: the message.
  h.saveName.clear();
  h.dialog->OnSaveReport();
  h.saveName = QString::fromStdString((dir.Path() / "missing" / "r").string());
  h.dialog->OnSaveReport();
  // Exactly one message is expected: the cancel above showed none.
  EXPECT_EQ(h.messages, QStringList{QStringLiteral("打开文件失败！")});
}

TEST(CSysprobeDlg, SaysSoWhenNoMailProgramCanBeOpened) {
  TempDir bin;
  ScopedEnv path("PATH", bin.Path().string());  // neither xdg-email nor xdg-open
  Harness h;
  QTest::mouseClick(h.dialog->Button(CSysprobeDlg::IDC_SENDMAIL), Qt::LeftButton);
  EXPECT_EQ(h.messages, QStringList{QStringLiteral("打开默认邮件程序失败!")});
}

// Checks that every control lies within the client rectangle and that no two overlap, before the
// dialog is shown.
TEST(CSysprobeDlg, ControlsSitInsideTheDialogWithoutOverlapping) {
  Harness h;
  const QRect client = h.dialog->rect();
  std::vector<QWidget*> controls = {h.dialog->Edit(CSysprobeDlg::IDC_REPORT), h.dialog->Edit(CSysprobeDlg::IDC_DESCRIPTION),
                                    h.dialog->Edit(CSysprobeDlg::IDC_STEPS)};
  for (auto id : {CSysprobeDlg::IDC_REFRESH, CSysprobeDlg::IDC_SAVE, CSysprobeDlg::IDC_SENDMAIL, CSysprobeDlg::IDCANCEL_BUTTON})
    controls.push_back(h.dialog->Button(id));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(client.contains(controls[i]->geometry())) << i;
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << " " << j;
  }
  h.dialog->show();
  // The grab is written to SYSPROBE_SCREENSHOT_DIR, and the test fails if the file cannot be
  // saved.
  EXPECT_TRUE(h.dialog->grab().save(QStringLiteral(SYSPROBE_SCREENSHOT_DIR "/sysprobe_dialog.png")));
}

// Enter where the user tabbed to: a focused button is pressed and no other. The dialog
// has no default button: in the report Enter presses nothing, in the description it starts
// a new line.
TEST(CSysprobeDlg, EnterPressesOnlyTheFocusedButton) {
  TempDir bin;
  ScopedEnv path("PATH", bin.Path().string());  // no mail program
  struct Case {
    CSysprobeDlg::ControlId focus;
    bool button;
    int builds, saveAsks, mailMessages;
    bool open;
  };
  // Each case gives the focused control, whether it is a button, and the expected results. These
  // are the build count (1 from the start, 2 after a refresh), the file prompts, the messages
  // (with no mail program, each send shows one) and whether the dialog is still open. Only Cancel
  // closes it.
  const Case cases[] = {
      {CSysprobeDlg::IDC_REFRESH, true, 2, 0, 0, true},      {CSysprobeDlg::IDC_SAVE, true, 1, 1, 0, true},
      {CSysprobeDlg::IDC_SENDMAIL, true, 1, 0, 1, true},     {CSysprobeDlg::IDCANCEL_BUTTON, true, 1, 0, 0, false},
      {CSysprobeDlg::IDC_REPORT, false, 1, 0, 0, true},      {CSysprobeDlg::IDC_DESCRIPTION, false, 1, 0, 0, true},
  };
  // Every case gets a fresh Harness, so counts start again from one build.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    Harness h;
    h.dialog->show();
    // Key presses go to the active window, so the test waits until the dialog is the active one.
    ASSERT_TRUE(QTest::qWaitFor([&h] { return QApplication::activeWindow() == h.dialog.get(); }));
    QWidget* target = c.button ? static_cast<QWidget*>(h.dialog->Button(c.focus)) : h.dialog->Edit(c.focus);
    // Clicking the report first gives a known starting focus for the tabbing that follows.
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(h.dialog->Edit(CSysprobeDlg::IDC_REPORT)));
    // Every button has had the focus once on the way.
    ASSERT_TRUE(kv::ui::testing::TabTo(h.dialog->Button(CSysprobeDlg::IDCANCEL_BUTTON)));
    ASSERT_TRUE(kv::ui::testing::TabTo(target));
    const std::vector<QPushButton*> pressed = kv::ui::testing::ButtonsClickedBy(h.dialog.get());
    EXPECT_EQ(pressed, c.button ? std::vector<QPushButton*>{h.dialog->Button(c.focus)} : std::vector<QPushButton*>{});
    EXPECT_EQ(h.builds, c.builds);
    // Pressing Save asks for a file once. saveName is empty, so the save is cancelled with no file
    // and no message.
    EXPECT_EQ(h.saveAsks, c.saveAsks);
    EXPECT_EQ(h.messages.size(), c.mailMessages);
    EXPECT_EQ(h.dialog->isVisible(), c.open);
    // Enter in the description adds a line break, its only content.
    if (c.focus == CSysprobeDlg::IDC_DESCRIPTION) {
      EXPECT_EQ(h.dialog->Edit(c.focus)->toPlainText(), "\n");
    }
  }
}

TEST(CAboutDlg, ShowsTheVersionAndAnOkButton) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Sysprobe"));
  QStringList texts;
  for (const QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Sysprobe 2.0 版")));
  const auto buttons = about.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("确定"));
  about.show();
  EXPECT_TRUE(about.grab().save(QStringLiteral(SYSPROBE_SCREENSHOT_DIR "/sysprobe_about.png")));
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  // Clicking OK accepts the dialog.
  EXPECT_EQ(about.result(), QDialog::Accepted);

  about.show();  // Enter on its one button closes it too
  ASSERT_TRUE(QTest::qWaitFor([&about] { return QApplication::activeWindow() == &about; }));
  // The one button is the only one pressed, and the dialog closes.
  EXPECT_EQ(kv::ui::testing::ButtonsClickedBy(&about), std::vector<QPushButton*>{buttons[0]});
  EXPECT_FALSE(about.isVisible());
}

// The save dialog as the program shows it: its filters offer every file, a name without
// a dot too, and its labels take their "&" as mnemonics that move the focus.
TEST(DialogPrompts, TheSaveDialogOffersEveryFileAndItsLabelsHaveMnemonics) {
  CSysprobeDlg::ReportBuilder build = [](std::string& report) { report = "r"; };
  // This owner uses the interactive prompts, unlike the Harness with its scripted answers.
  CSysprobeDlg owner(build, DialogPrompts::Interactive());
  owner.show();
  QStringList withoutBuddy;
  QWidget* afterAltI = nullptr;
  QWidget* afterAltT = nullptr;
  QWidget* lookIn = nullptr;
  QWidget* fileType = nullptr;
  const auto seen = ui::testing::NextFileDialog([&] { DialogPrompts::Interactive().chooseSaveFile(&owner); },
                                                [&](QFileDialog* dialog) {
                                                  // Collects every visible label that has a mnemonic
                                                  // but no buddy, since such a mnemonic would move the
                                                  // focus nowhere.
                                                  for (QLabel* label : dialog->findChildren<QLabel*>()) {
                                                    if (label->isVisible() && label->text().contains('&') &&
                                                        label->buddy() == nullptr) {
                                                      withoutBuddy << label->text();
                                                    }
                                                  }
                                                  lookIn = dialog->findChild<QComboBox*>("lookInCombo");
                                                  fileType = dialog->findChild<QComboBox*>("fileTypeCombo");
                                                  // Activates the file dialog so that the Alt key
                                                  // presses reach it.
                                                  dialog->activateWindow();
                                                  EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                                                  QTest::keyClick(dialog, Qt::Key_I, Qt::AltModifier);
                                                  afterAltI = QApplication::focusWidget();
                                                  QTest::keyClick(dialog, Qt::Key_T, Qt::AltModifier);
                                                  afterAltT = QApplication::focusWidget();
                                                });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->acceptMode, QFileDialog::AcceptSave);
  // The second filter, "*", is what lets a name without a dot be offered.
  EXPECT_EQ(seen->filters, (QStringList{QStringLiteral("文本文件 (*.txt)"), QStringLiteral("所有文件 (*)")}));
  EXPECT_TRUE(ui::testing::FiltersOffer(seen->filters, "noext_program"));
  EXPECT_TRUE(withoutBuddy.isEmpty()) << withoutBuddy.join(", ").toStdString();
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(afterAltI, lookIn);
  EXPECT_EQ(afterAltT, fileType);
}

// The program's message boxes are as wide as their caption needs.
TEST(DialogPrompts, MessageBoxesShowTheirWholeCaption) {
  // The caption measured below is the box's window title, which is shown with the application name
  // set here.
  QApplication::setApplicationName(QStringLiteral("Sysprobe"));
  QWidget owner;
  int width = 0, needed = 0;
  // The single-shot timer fires inside the message box's modal loop. It records the box's width
  // and the width its caption needs, then accepts the box so showMessage returns. If no modal box
  // is active, both stay 0 and the first expectation fails.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    width = box->width();
    needed = ui::CaptionWidth(box->windowTitle(), QApplication::font());
    box->accept();
  });
  DialogPrompts::Interactive().showMessage(&owner, QStringLiteral("打开文件失败！"));
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace kv::sysprobe

namespace {

// The dialog's message boxes carry the program's name.
class SysprobeApplicationName : public ::testing::Environment {
 public:
  // Sets the name once, before any test runs.
  void SetUp() override { QApplication::setApplicationName(QStringLiteral("Sysprobe")); }
};
// The variable exists only for its initializer, which registers the environment with GoogleTest
// before the tests run. GoogleTest takes ownership of the new object.
[[maybe_unused]] ::testing::Environment* const theApplicationName =
    ::testing::AddGlobalTestEnvironment(new SysprobeApplicationName);

}  // namespace
