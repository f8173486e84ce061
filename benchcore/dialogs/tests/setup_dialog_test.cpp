// The setup dialog's window: the folder picker, the fields' filters and the token list.
#include "dialogs/setup_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "dialogs/tree_combo_box.h"
#include "fake_setup_services.h"
#include "modal.h"
#include "platform/testing/temp_dir.h"
#include "ui/testing/user_input.h"

namespace benchcore::dialogs {
namespace {

class SetupDialog : public ::testing::Test {
 protected:
  SetupDialog() {
    image = dir.Path() / "card.kvfs";
    testing::WriteImageWithFolders(image);
    services.settings = {image.string(), "\\", "0001", 0, "409613754096137540961375"};
  }
  kv::platform::testing::TempDir dir;
  std::filesystem::path image;
  testing::CFakeSetupServices services;
};

TEST_F(SetupDialog, ThePickersTextsAreFoldersTheImageAccepts) {
  CSetupDlg dialog(services, true);
  dialog.Initialise();
  CTreeComboBox* picker = dialog.Picker();
  EXPECT_EQ(picker->GetPathText(), "\\");
  QTreeWidgetItem* root = picker->Tree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* sub = root->child(0)->child(0);
  ASSERT_NE(sub, nullptr);

  picker->ToggleDropDown();
  EXPECT_TRUE(picker->IsDropped());
  picker->SelectTreeItem(sub);
  EXPECT_FALSE(picker->IsDropped());
  EXPECT_EQ(picker->GetPathText(), "\\3f02\\0002\\");
  EXPECT_EQ(picker->Edit()->selectedText(), "\\3f02\\0002\\");
  picker->SelectTreeItem(root);
  EXPECT_EQ(picker->GetPathText(), "\\");
  picker->SelectTreeItem(root->child(0));
  ASSERT_EQ(picker->GetPathText(), "\\3f02\\");

  KV520::CDebuggerVfs card(0);
  ASSERT_EQ(card.Load(image.c_str()), KV520::VFS_OK);
  EXPECT_EQ(card.ChangeDir(picker->GetPathText().c_str()), KV520::VFS_OK);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(services.settings.FilePath, "\\3f02\\");
}

TEST_F(SetupDialog, FieldsFilterWhatIsTyped) {
  CSetupDlg dialog(services, true);
  dialog.Initialise();
  dialog.FileIdEdit()->clear();
  QTest::keyClicks(dialog.FileIdEdit(), "1g2z");
  EXPECT_EQ(dialog.FileIdEdit()->text(), "12");
  QTest::keyClicks(dialog.FileIdEdit(), "ab");
  EXPECT_EQ(dialog.FileIdEdit()->text(), "12AB");

  EXPECT_EQ(dialog.PinEdit()->echoMode(), QLineEdit::Password);
  dialog.PinEdit()->setEnabled(true);
  dialog.PinEdit()->clear();
  QTest::keyClicks(dialog.PinEdit(), QString(30, '5'));
  EXPECT_EQ(dialog.PinEdit()->text(), QString(24, '5'));
  // The 24 are the PIN's bytes: a Chinese character takes two of them.
  dialog.PinEdit()->clear();
  for (QChar typed : QString::fromUtf8("1口令口令口令口令口令口令口")) {
    QTest::sendKeyEvent(QTest::Click, dialog.PinEdit(), Qt::Key_unknown, QString(typed), Qt::NoModifier);
  }
  EXPECT_EQ(dialog.PinEdit()->text(), QString::fromUtf8("1口令口令口令口令口令口"));
}

TEST_F(SetupDialog, WithoutTokensOnlyTheEmptyEntryAndNoPinCheck) {
  CSetupDlg dialog(services, true);
  dialog.Initialise();
  EXPECT_EQ(dialog.DeviceList()->count(), 1);
  EXPECT_FALSE(dialog.PinEdit()->isEnabled());
  EXPECT_FALSE(dialog.VerifyButton()->isEnabled());

  services.tokens = 2;
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == "Refresh") button->click();
  }
  EXPECT_EQ(dialog.DeviceList()->count(), 3);
  EXPECT_EQ(dialog.DeviceList()->currentText(), "Real Device [ 1 ]");
  EXPECT_TRUE(dialog.VerifyButton()->isEnabled());
  dialog.DeviceList()->setCurrentIndex(0);
  EXPECT_FALSE(dialog.PinEdit()->isEnabled());
}

TEST_F(SetupDialog, TabFollowsTheWindowFromTopToBottom) {
  services.tokens = 1;  // the PIN field and "Verify" are enabled
  services.settings.RealCard = 1;
  CSetupDlg dialog(services, true);
  dialog.Initialise();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  const auto named = [&](const char* name) { return dialog.findChild<QWidget*>(name); };
  const std::vector<QWidget*> order = {
      named("button5012"), named("button5020"), named("button5019"), dialog.Picker()->Edit(),
      named("edit5022"),   named("combo5013"),  named("button5014"), named("edit5016"),
      named("button5017"), named("button1"),    named("button2"),    named("edit5024")};
  // Every control is drawn where it lies: nothing covers it.
  for (QWidget* control : order) {
    QWidget* drawn = kv::ui::testing::WidgetAt(&dialog, control->mapTo(&dialog, control->rect().center()));
    EXPECT_TRUE(drawn == control || control->isAncestorOf(drawn)) << control->objectName().toStdString();
  }
  ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PathEdit()));
  EXPECT_EQ(kv::ui::testing::TabChain(12), order);
  dialog.FileIdEdit()->setFocus();
  EXPECT_EQ(kv::ui::testing::TabChain(2, true), (std::vector<QWidget*>{dialog.Picker()->Edit(), named("button5019")}));
}

// The PIN field shows upper case as it is typed, keeps its text hidden, and OK stores
// what it shows.
TEST_F(SetupDialog, ThePinIsAnUpperCasePasswordField) {
  services.tokens = 1;
  services.settings.RealCard = 1;
  CSetupDlg dialog(services, true);
  dialog.Initialise();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PinEdit()));
  ASSERT_TRUE(dialog.PinEdit()->hasFocus());
  dialog.PinEdit()->selectAll();
  QTest::keyClicks(dialog.PinEdit(), "abc");
  EXPECT_EQ(dialog.PinEdit()->text(), "ABC");
  EXPECT_EQ(dialog.PinEdit()->echoMode(), QLineEdit::Password);
  QTest::keyClick(dialog.PinEdit(), Qt::Key_Home);
  QTest::keyClicks(dialog.PinEdit(), "x");  // the caret stays where the letter went in
  EXPECT_EQ(dialog.PinEdit()->text(), "XABC");
  EXPECT_EQ(dialog.PinEdit()->cursorPosition(), 1);
  QTest::keyClick(dialog.PinEdit(), Qt::Key_End);
  QTest::keyClicks(dialog.PinEdit(), QString(30, 'q'));
  EXPECT_EQ(dialog.PinEdit()->text(), "XABC" + QString(20, 'Q'));
  ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.findChild<QPushButton*>("button1")));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(services.settings.CardPassword, "XABC" + std::string(20, 'Q'));
}

// The PIN field holds the longest beginning of what is typed whose GBK bytes fit in the
// token's 24, in upper case; Verify sends and OK stores exactly what it shows.
TEST_F(SetupDialog, ThePinFieldHoldsWhatTwentyFourBytesTake) {
  struct Case {
    QString typed;
    QString shown;
  };
  const Case cases[] = {
      {QString::fromUtf8("口令口令口令口令口令口令口"), QString::fromUtf8("口令口令口令口令口令口令")},
      {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    services.tokens = 1;
    services.settings.RealCard = 1;
    CSetupDlg dialog(services, true);
    dialog.Initialise();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PinEdit()));
    QTest::keyClick(dialog.PinEdit(), Qt::Key_A, Qt::ControlModifier);
    kv::ui::testing::TypeText(dialog.PinEdit(), c.typed);
    EXPECT_EQ(dialog.PinEdit()->text().toStdString(), c.shown.toStdString());
    EXPECT_EQ(dialog.PinEdit()->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.VerifyButton()));
    ASSERT_FALSE(services.verified.empty());
    EXPECT_EQ(services.verified.back().second, c.shown.toStdString());
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.findChild<QPushButton*>("button1")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(services.settings.CardPassword, c.shown.toStdString());
  }
}

// The PIN field on every change, as the user and the settings file change it: a text
// longer than the token's 24 PIN bytes is cut to its beginning that fits (a Chinese
// character takes two), with the caret after its last character; what is typed into the
// middle of a full field stays. Verify sends and OK stores what it shows.
TEST_F(SetupDialog, ThePinFieldCutsItsTextToTwentyFourBytesOnEveryChange) {
  struct Case {
    const char* name;
    std::string cardPassword;                 // as KV520.ini holds it
    std::function<void(QLineEdit*)> edit;     // what the user does, the focus in the field
    QString shown;
    int caret;  // -1: where the click into the field put it
  };
  const auto typeAt = [](int caret, const QString& text) {
    return [caret, text](QLineEdit* pin) {
      pin->setCursorPosition(caret);
      kv::ui::testing::TypeText(pin, text);
    };
  };
  const std::string full(24, 'A');
  const Case cases[] = {
      {"typed at the end", "", [](QLineEdit* pin) { kv::ui::testing::TypeText(pin, QString(30, 'q')); },
       QString(24, 'Q'), 24},
      {"typed into the middle of a full field", full, typeAt(3, "x"), "AAAX" + QString(20, 'A'), 24},
      // After a cut the caret is at the end, where the next character falls off.
      {"two typed into the middle", full, typeAt(3, "xy"), "AAAX" + QString(20, 'A'), 24},
      {"a Chinese character into the middle", full, typeAt(3, QString::fromUtf8("口")),
       "AAA" + QString::fromUtf8("口") + QString(19, 'A'), 23},
      {"typed into the middle, room left", std::string(20, 'A'), typeAt(3, "x"), "AAAX" + QString(17, 'A'), 4},
      {"pasted into the middle", std::string(20, 'A'),
       [](QLineEdit* pin) {
         QApplication::clipboard()->setText("abcdefghij");
         pin->setCursorPosition(10);
         QTest::keyClick(pin, Qt::Key_V, Qt::ControlModifier);
       },
       QString(10, 'A') + "ABCDEFGHIJ" + QString(4, 'A'), 24},
      {"a longer CardPassword", "abcdefghijklmnopqrstuvwxyz0123", [](QLineEdit*) {},
       "abcdefghijklmnopqrstuvwx", -1},
      {"a longer Chinese CardPassword", "1口令口令口令口令口令口令口", [](QLineEdit*) {},
       QString::fromUtf8("1口令口令口令口令口令口"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.tokens = 1;
    services.settings.RealCard = 1;
    services.settings.CardPassword = c.cardPassword;
    services.verified.clear();
    CSetupDlg dialog(services, true);
    dialog.Initialise();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.PinEdit()));
    c.edit(dialog.PinEdit());
    EXPECT_EQ(dialog.PinEdit()->text().toStdString(), c.shown.toStdString());
    if (c.caret >= 0) {
      EXPECT_EQ(dialog.PinEdit()->cursorPosition(), c.caret);
    }
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.VerifyButton()));
    ASSERT_EQ(services.verified.size(), 1u);
    EXPECT_EQ(services.verified.back().second, c.shown.toStdString());
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.findChild<QPushButton*>("button1")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(benchcore::ReadSettings().CardPassword, c.shown.toStdString());  // KV520.ini
  }
}

// Chooses `file` in the next file dialog: its folder, its name typed into the name field,
// then Open or Save, once the dialog shows (it is looked for each time the event loop turns, a bounded number of times).
void ChooseInNextFileDialog(const QString& file, int turns = 1000) {
  QTimer::singleShot(0, [file, turns] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (files == nullptr || !files->isVisible()) {
      if (turns > 0) ChooseInNextFileDialog(file, turns - 1);
      return;
    }
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) {
      ADD_FAILURE() << "the file dialog has no name field";
      return files->reject();
    }
    // The user goes to the file's folder and types its name.
    const QFileInfo chosen(file);
    files->setDirectory(chosen.absolutePath());
    name->setFocus();
    name->clear();
    QTest::keyClicks(name, chosen.fileName());
    if (QCompleter* completer = name->completer(); completer != nullptr) completer->popup()->hide();
    auto* buttons = files->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* take = buttons != nullptr ? buttons->button(files->acceptMode() == QFileDialog::AcceptSave
                                                                 ? QDialogButtonBox::Save
                                                                 : QDialogButtonBox::Open)
                                           : nullptr;
    if (take != nullptr) QTest::mouseClick(take, Qt::LeftButton);
    if (files->isVisible()) {
      ADD_FAILURE() << "the file dialog did not take " << file.toStdString();
      files->reject();
    }
  });
}

// The buttons load into the virtual card, and Cancel keeps what they loaded; only the
// settings file is left as it was.
TEST_F(SetupDialog, CancelKeepsWhatTheButtonsLoaded) {
  const auto other = dir.Path() / "other.kvfs";
  KV520::CDebuggerVfs withFolder(0);
  ASSERT_EQ(withFolder.CreateFolder(0x4000, 1024), KV520::VFS_OK);
  ASSERT_EQ(withFolder.Save(other.c_str()), KV520::VFS_OK);
  const auto created = dir.Path() / "new.kvfs";
  services.editSucceeds = true;
  services.whileEditing = [](const std::string& path) {
    KV520::CDebuggerVfs edited(0);
    edited.CreateFolder(0x5000, 1024);
    edited.Save(path.c_str());
  };
  struct Case {
    const char* button;
    std::filesystem::path chosen;  // the file chosen in the file dialog, if one opens
    std::filesystem::path loaded;  // the card's image file afterwards
    uint16_t folder;               // the folder below the card's root afterwards (0: none)
  };
  const Case cases[] = {
      {"button5012", other, other, 0x4000},  // browse
      {"button5020", created, created, 0},   // new
      {"button5019", {}, image, 0x5000},     // modify
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    testing::WriteImageWithFolders(image);
    ASSERT_EQ(services.card.Load(image.c_str()), KV520::VFS_OK);
    CSetupDlg dialog(services, true);
    dialog.Initialise();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    if (!c.chosen.empty()) {
      ChooseInNextFileDialog(QString::fromStdString(c.chosen.string()));
    }
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.findChild<QPushButton*>(c.button)));
    EXPECT_EQ(dialog.PathEdit()->text().toStdString(), c.loaded.string());
    EXPECT_EQ(dialog.Picker()->Tree()->topLevelItem(0)->childCount(), c.folder != 0 ? 1 : 0);
    ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(dialog.findChild<QPushButton*>("button2")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(services.writes, 0);
    ASSERT_TRUE(services.card.HasTree());
    EXPECT_EQ(services.card.ImagePath(), c.loaded.string());
    EXPECT_EQ(services.card.FindFolder(0x3F02), nullptr);
    if (c.folder != 0) {
      EXPECT_NE(services.card.FindFolder(c.folder), nullptr);
    }
    EXPECT_TRUE(services.boxes.empty());
  }
}

}  // namespace
}  // namespace benchcore::dialogs


namespace benchcore::dialogs {
namespace {

TEST(TreeComboBox, TheTallFormKeepsASortedListOfChosenPaths) {
  FolderNode root{"\\", 0, {{"3f02", 0x3F02, {{"0002", 2, {}}}}, {"1000", 0x1000, {}}}};
  CTreeComboBox picker;
  picker.resize(200, 60);
  picker.show();
  ASSERT_TRUE(picker.IsTall());
  picker.SetTree(root);
  QTreeWidgetItem* top = picker.Tree()->topLevelItem(0);
  picker.SelectTreeItem(top->child(1));              // \1000\ .
  picker.SelectTreeItem(top->child(0)->child(0));    // \3f02\0002\ .
  EXPECT_EQ(picker.GetPathText(), "\\1000\\\r\n\\3f02\\0002\\");
  EXPECT_EQ(picker.Lines()->textCursor().selectedText(), "\\3f02\\0002\\");
  picker.SelectTreeItem(top->child(1));              // already a line: only selected
  EXPECT_EQ(picker.GetPathText(), "\\1000\\\r\n\\3f02\\0002\\");
  EXPECT_EQ(picker.Lines()->textCursor().selectedText(), "\\1000\\");

  // A click on a folder with sub-folders opens it instead of choosing it.
  emit picker.Tree()->itemClicked(top->child(0), 0);
  EXPECT_EQ(picker.GetPathText(), "\\1000\\\r\n\\3f02\\0002\\");

  picker.SetPathText("\\a\\, \\b\\");
  EXPECT_EQ(picker.GetPathText(), "\\a\\\r\n\\b\\");
}

}  // namespace
}  // namespace benchcore::dialogs
