// The five pages as widgets on Qt's offscreen platform against the emulated token: typing
// into their edits, pressing their buttons, the quick-edit dialog and the messages.
#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "pages_token.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "tokenforge/pages/dlg_fast_input_data.h"
#include "tokenforge/pages/page_down_file.h"
#include "tokenforge/pages/page_pin.h"
#include "tokenforge/pages/page_reset.h"
#include "tokenforge/pages/page_rsa_key.h"
#include "tokenforge/pages/page_run.h"
#include "ui/hex_edit.h"
#include "ui/testing/user_input.h"

namespace kv::tokenforge::testing {
namespace {

class PageWidgets : public PagesToken {
 protected:
  PageWidgets() { TestApplication(); }
  // The page shown, its messages collected unless they are to appear as message boxes.
  template <typename Page>
  void Show(Page& page, bool messageBoxes = false) {
    if (!messageBoxes)
      page.SetMessageHandler([this](const QString& text) { messages_.push_back(text.toStdString()); });
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  template <typename T = QLineEdit>
  static T* Child(QWidget& page, const char* name) {
    T* child = page.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // The developer-PIN prompt answered with the card type's default PIN.
  static void AnswerPrompt(ModalDriver& driver) {
    driver.Then<CCheckDevPwd>(
        [](CCheckDevPwd* dialog) { TypeAndAccept(dialog->PinEdit(), QString::fromUtf8(KV520::CardDefaultDevPin(0))); });
  }
  static void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  std::vector<std::string> messages_;
};

TEST_F(PageWidgets, DownloadPageFiltersItsEditsAndDownloads) {
  CPageDownFile page(nullptr, device_.Api());
  Show(page, true);
  QLineEdit* id = Child(page, "edit1021");
  QLineEdit* path = Child(page, "edit1020");
  EXPECT_EQ(id->text(), "0001");
  EXPECT_EQ(path->text(), "\\");

  Retype(id, "3F00");
  EXPECT_EQ(id->text(), "");
  Retype(id, "3F0G");
  EXPECT_EQ(id->text(), "3F0");
  Retype(path, "\\00/1");
  EXPECT_EQ(path->text(), "\\001");

  const std::filesystem::path file = PcFile("ten.bin", Bytes(10, 0x5A));
  page.SetFileChooser([&] { return QString::fromStdString(file.string()); });
  Child<QPushButton>(page, "button1016")->click();
  EXPECT_EQ(Child(page, "edit1022")->text(), "10");
  Retype(Child(page, "edit1022"), "100");
  Retype(id, "0A01");
  Retype(path, "\\");
  Child<QComboBox>(page, "combo1015")->setCurrentIndex(2);

  // The developer-PIN prompt cancelled: the download failed with its code's text.
  ModalDriver cancel;
  cancel.Then<CCheckDevPwd>([](CCheckDevPwd* dialog) { dialog->reject(); }).AcceptMessage();
  Child<QPushButton>(page, "button1")->click();
  EXPECT_TRUE(cancel.Done());
  EXPECT_EQ(cancel.Messages(), QStringList{OperationFailedText("下载文件", KV_E_DEVPIN_NOT_CHECK)});
  EXPECT_EQ(Stored("\\", 0x0A01).type, -1);

  ModalDriver driver;
  AnswerPrompt(driver);
  driver.AcceptMessage();
  QTest::keyClick(&page, Qt::Key_Return);  // Enter presses the download button
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(driver.Messages(), QStringList{"下载文件结束"});
  Bytes expected(100, 0);
  std::fill_n(expected.begin(), 10, 0x5A);
  EXPECT_EQ(Stored("\\", 0x0A01).data, expected);
  EXPECT_EQ(id->text(), "0001");  // the fields are back to their initial values
  EXPECT_EQ(Child(page, "edit1022")->text(), "0");
  EXPECT_EQ(Child<QProgressBar>(page, "progress1029")->value(), 0);

  ModalDriver range;
  range.AcceptMessage();
  Retype(Child(page, "edit1022"), "65536");
  Child<QPushButton>(page, "button1")->click();
  EXPECT_EQ(range.Messages(), QStringList{"请输入一个在 0 和 65535 之间的整数。"});
}

TEST_F(PageWidgets, RunPageRunsAProgramAndQuickEditWritesTypedValues) {
  if (!InstallEchoProgram()) GTEST_SKIP() << "no token program to run (SDCC missing)";

  CPageRun page(nullptr, device_.Api());
  Show(page);
  EXPECT_EQ(Child(page, "edit1026")->text().toStdString(), KV520::CardDefaultUserPin(0));
  EXPECT_EQ(Child(page, "edit1019")->text(), "\\0001");
  EXPECT_EQ(Child(page, "edit1020")->text(), "256");
  EXPECT_TRUE(page.OutputEditor()->IsReadOnly());

  // Quick edit without a selection: its message, nothing changes.
  page.InputEditor()->SetSel(-1, -1);
  page.OnQuickEdit();
  EXPECT_EQ(messages_, std::vector<std::string>{"请选择快速编辑插入点"});

  // 300 typed as int at offset 0 gives 2C 01; 1.5 as double at offset 2 its eight bytes.
  page.InputEditor()->SetSel(0, 0);
  page.SetQuickEditRunner([](CDlgFastInputData& dialog) {
    dialog.TypeRadios()->button(kTypeInt)->click();
    dialog.ValueEdit()->setText("300");
    dialog.accept();
  });
  page.OnQuickEdit();
  page.InputEditor()->SetSel(2, 2);
  page.SetQuickEditRunner([](CDlgFastInputData& dialog) {
    dialog.TypeRadios()->button(kTypeDouble)->click();
    dialog.ValueEdit()->setText("1.5");
    dialog.accept();
  });
  page.OnQuickEdit();
  // A dialog closed without OK and without a type change leaves the bytes as they were.
  page.InputEditor()->SetSel(0, 1);
  page.SetQuickEditRunner([](CDlgFastInputData& dialog) { dialog.reject(); });
  page.OnQuickEdit();
  uint8_t data[12] = {};
  page.InputEditor()->GetData(data, 12);
  EXPECT_EQ(Bytes(data, data + 10), (Bytes{0x2C, 0x01, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

  // The length edit refuses 300 when it loses the focus.
  messages_.clear();
  QLineEdit* length = Child(page, "edit1020");
  Retype(length, "300");
  Child(page, "edit1019")->setFocus();
  EXPECT_EQ(length->text(), "256");
  EXPECT_EQ(messages_, std::vector<std::string>{"请输入一个在 0 和 256 之间的整数。"});

  // Input 01 02 39: sent as 01 02 3A, five bytes back, four shown. A new length reloads
  // the editor from the buffer; then the bytes are typed.
  Retype(length, "3");
  Child(page, "edit1019")->setFocus();
  EXPECT_EQ(page.InputEditor()->Logic().Length(), 3);
  const uint8_t input[3] = {0x01, 0x02, 0x39};
  page.InputEditor()->SetData(input, 3);
  messages_.clear();
  Child<QPushButton>(page, "button1023")->click();
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(Child(page, "edit1022")->text().toStdString(), "成功，返回长度 4");
  EXPECT_EQ(page.OutputEditor()->Logic().Length(), 4);
  uint8_t output[4] = {};
  page.OutputEditor()->GetData(output, 4);
  EXPECT_EQ(Bytes(output, output + 4), (Bytes{0x01, 0x02, 0x3A, 0xAA}));

  // A PIN of 7 characters is refused before any device call.
  device_.Clear();
  Retype(Child(page, "edit1026"), "1234567");
  Child<QPushButton>(page, "button1023")->click();
  EXPECT_EQ(messages_.back(), "请输入8位的用户口令!");
  EXPECT_TRUE(device_.Calls().empty());
}

// In the run page's two editors Tab and Shift+Tab switch the column; Ctrl+Tab and
// Ctrl+Shift+Tab go on to the next and back to the previous control.
TEST_F(PageWidgets, RunPageEditorsTakeTabAndCtrlTabLeavesThem) {
  CPageRun page(nullptr, device_.Api());
  Show(page);
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return QApplication::focusWidget();
  };
  ui::CHexEdit* input = page.InputEditor();
  ui::CHexEdit* output = page.OutputEditor();
  input->setFocus();
  EXPECT_EQ(press(Qt::Key_Tab), input);
  EXPECT_EQ(input->Logic().Mode(), 1);
  EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), output);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), output);
  EXPECT_EQ(output->Logic().Mode(), 1);
  EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), Child(page, "edit1022"));
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), output);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), input);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), Child<QPushButton>(page, "button1025"));
  EXPECT_EQ(input->Logic().Mode(), 1);
  EXPECT_EQ(output->Logic().Mode(), 1);
}

TEST_F(PageWidgets, PinPageCutsUserPinsEmptiesOnTypeChangeAndRefusesAMismatch) {
  thePinPageLastType = kPinTypeDeveloper;
  CPagePin page(nullptr, device_.Api());
  Show(page);
  QLineEdit* oldPin = Child(page, "edit1027");
  EXPECT_EQ(oldPin->text().toStdString(), KV520::CardDefaultDevPin(0));
  EXPECT_EQ(Child(page, "edit1007")->text(), "255");

  Child<QComboBox>(page, "combo1012")->setCurrentIndex(kPinTypeUser);
  EXPECT_EQ(oldPin->text(), "");
  EXPECT_EQ(Child(page, "edit1008")->text(), "");
  Retype(Child(page, "edit1008"), "1234567890");
  EXPECT_EQ(Child(page, "edit1008")->text(), "12345678");

  Retype(oldPin, QString::fromUtf8(KV520::CardDefaultUserPin(0)));
  Retype(Child(page, "edit1028"), "12345679");
  device_.Clear();
  QTest::keyClick(&page, Qt::Key_Return);
  EXPECT_EQ(messages_.back(), "新口令和确认口令不一致");
  EXPECT_TRUE(device_.Calls().empty());

  Retype(Child(page, "edit1007"), "256");
  Child<QPushButton>(page, "button1")->click();
  EXPECT_EQ(messages_.back(), "请输入一个在 0 和 255 之间的整数。");
  EXPECT_EQ(Child(page, "edit1007")->text(), "255");
  EXPECT_EQ(Child(page, "edit1007")->selectedText(), "255");

  Retype(Child(page, "edit1028"), "12345678");
  Retype(Child(page, "edit1007"), "0");
  Child<QPushButton>(page, "button1")->click();
  EXPECT_EQ(messages_.back(), "修改密码成功！");
  EXPECT_EQ(device_.Count("KVChangePin"), 1);
}

// Every PIN field of the pages holds the longest beginning of what is typed whose GBK
// bytes fit its PIN (24 for a developer PIN, 8 for a user PIN; a Chinese character takes
// two), and the page sends exactly the GBK bytes of what the field shows: the PIN page
// sets the token's PINs to them, and the run page's user PIN verifies against them.
TEST_F(PageWidgets, PinFieldsHoldWhatTheirPinBytesTakeAndSendIt) {
  const std::string kouLing = "\xBF\xDA\xC1\xEE";  // "口令" in GBK
  struct Typed {
    QString text;
    QString shown24, shown8;
    std::string gbk24, gbk8;
  };
  const Typed typedTexts[] = {
      {QString::fromUtf8("口令口令口令口令口令口令口"), QString::fromUtf8("口令口令口令口令口令口令"),
       QString::fromUtf8("口令口令"), kouLing + kouLing + kouLing + kouLing + kouLing + kouLing, kouLing + kouLing},
      {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"), QStringLiteral("abcdefghijklmnopqrstuvwx"),
       QStringLiteral("abcdefgh"), "abcdefghijklmnopqrstuvwx", "abcdefgh"},
  };
  const auto type = [](QLineEdit* edit, const QString& text) {
    EXPECT_TRUE(ui::testing::ClickWhereDrawn(edit));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    ui::testing::TypeText(edit, text);
  };

  thePinPageLastType = kPinTypeDeveloper;
  CPagePin pinPage(nullptr, device_.Api());
  Show(pinPage);
  QLineEdit* oldPin = Child(pinPage, "edit1027");
  QLineEdit* newPins[] = {Child(pinPage, "edit1008"), Child(pinPage, "edit1028")};
  const auto change = [&](const QString& from, const Typed& to, size_t bytes) {
    type(oldPin, from);
    for (QLineEdit* edit : newPins) {
      type(edit, to.text);
      EXPECT_EQ(edit->text().toStdString(), (bytes == 24 ? to.shown24 : to.shown8).toStdString()) << bytes;
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    }
    EXPECT_TRUE(ui::testing::ClickWhereDrawn(Child<QPushButton>(pinPage, "button1")));
    EXPECT_EQ(messages_.back(), "修改密码成功！");
    EXPECT_EQ(device_.SentNewPin(), bytes == 24 ? to.gbk24 : to.gbk8);
  };
  QString devPin = QString::fromUtf8(KV520::CardDefaultDevPin(0));
  for (const Typed& typed : typedTexts) {
    SCOPED_TRACE("developer PIN " + typed.text.toStdString());
    change(devPin, typed, 24);
    devPin = typed.shown24;
  }

  Child<QComboBox>(pinPage, "combo1012")->setCurrentIndex(kPinTypeUser);
  QString userPin = QString::fromUtf8(KV520::CardDefaultUserPin(0));
  for (const Typed& typed : typedTexts) {
    SCOPED_TRACE("user PIN " + typed.text.toStdString());
    change(userPin, typed, 8);
    userPin = typed.shown8;

    // The run page verifies the user PIN it shows (the run itself finds no program).
    CPageRun runPage(nullptr, device_.Api());
    Show(runPage);
    QLineEdit* runPin = Child(runPage, "edit1026");
    type(runPin, typed.text);
    EXPECT_EQ(runPin->text().toStdString(), typed.shown8.toStdString());
    EXPECT_EQ(runPin->echoMode(), QLineEdit::Password);
    device_.Clear();
    EXPECT_TRUE(ui::testing::ClickWhereDrawn(Child<QPushButton>(runPage, "button1023")));
    EXPECT_EQ(device_.VerifiedPin(), typed.gbk8);
    EXPECT_EQ(device_.Count("KVExecute"), 1);  // the token accepted the PIN
  }
}

// A character typed into the middle of a full PIN field: the PIN page's user PIN fields keep
// the beginning of their text (the character stays, the last one goes, the caret at the
// end); its developer PIN fields and the run page's user PIN take no more (it is dropped).
TEST_F(PageWidgets, AFullPinFieldCutsItsEndOrDropsTheCharacterAsItsPageSays) {
  // Fills the field, puts the caret after its third character and types x; answers the
  // text and the caret.
  const auto typeIntoFull = [](QLineEdit* edit, const QString& full) {
    EXPECT_TRUE(ui::testing::ClickWhereDrawn(edit));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    ui::testing::TypeText(edit, full);
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Right);
    ui::testing::TypeText(edit, "x");
    return std::make_pair(edit->text(), edit->cursorPosition());
  };
  thePinPageLastType = kPinTypeDeveloper;
  CPagePin pinPage(nullptr, device_.Api());
  Show(pinPage);
  for (const char* name : {"edit1027", "edit1008", "edit1028"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(typeIntoFull(Child(pinPage, name), QString(24, 'a')), std::make_pair(QString(24, 'a'), 3));
  }
  Child<QComboBox>(pinPage, "combo1012")->setCurrentIndex(kPinTypeUser);
  for (const char* name : {"edit1027", "edit1008", "edit1028"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(typeIntoFull(Child(pinPage, name), "abcdefgh"), std::make_pair(QString("abcxdefg"), 8));
  }
  CPageRun runPage(nullptr, device_.Api());
  Show(runPage);
  EXPECT_EQ(typeIntoFull(Child(runPage, "edit1026"), "abcdefgh"), std::make_pair(QString("abcdefgh"), 3));
}

TEST_F(PageWidgets, RsaKeyPageGeneratesAndSavesThroughItsBrowseButtons) {
  CPageRsaKey page(nullptr, device_.Api());
  Show(page);
  EXPECT_EQ(Child<QComboBox>(page, "combo1012")->currentText(), "1024");
  EXPECT_EQ(Child<QComboBox>(page, "combo1015")->currentText(), "65537");
  QStringList suffixes;
  page.SetFileChooser([&](const QString& suffix, const QString&) {
    suffixes << suffix;
    return QString::fromStdString((daemon_.Folder() / ("key." + suffix.toStdString())).string());
  });
  Child<QPushButton>(page, "button1008")->click();
  Child<QPushButton>(page, "button1010")->click();
  EXPECT_EQ(suffixes, (QStringList{"pub", "pri"}));
  Child<QComboBox>(page, "combo1012")->setCurrentIndex(2);  // 512
  Retype(Child(page, "edit1011"), "00022");                 // cut to four characters
  EXPECT_EQ(Child(page, "edit1011")->text(), "0002");
  ModalDriver driver;
  AnswerPrompt(driver);
  Child<QPushButton>(page, "button1")->click();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(messages_, std::vector<std::string>{"创建密钥对成功"});
  EXPECT_EQ(ReadPcFile(daemon_.Folder() / "key.pub").size(), 76u);
  EXPECT_EQ(ReadPcFile(daemon_.Folder() / "key.pri").size(), 180u);

  AnswerPrompt(driver);
  Child<QPushButton>(page, "button1")->click();
  EXPECT_EQ(messages_.back(), "文件:\\0001已存在");
}

TEST_F(PageWidgets, HardwarePageFillsItsFieldsAndClearsThemWhenTheTokenIsGone) {
  CPageReset page(nullptr, device_.Api());
  Show(page);
  Child<QPushButton>(page, "button1")->click();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Child(page, "edit1011")->text(), "60K");
  EXPECT_EQ(Child(page, "edit1036")->text(), "KVWarden");
  EXPECT_EQ(Child(page, "edit1015")->text().size(), 32);
  EXPECT_TRUE(Child(page, "edit1007")->isReadOnly());

  daemon_.Stop();
  Child<QPushButton>(page, "button1")->click();
  EXPECT_EQ(messages_, std::vector<std::string>{"未找到加密锁"});
  for (const char* name : {"edit1007", "edit1009", "edit1008", "edit1011", "edit1012", "edit1015", "edit1036", "edit1037"})
    EXPECT_EQ(Child(page, name)->text(), "") << name;
}

}  // namespace
}  // namespace kv::tokenforge::testing
