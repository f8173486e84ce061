// The dialogs as widgets: defaults, the hex filter, OK's checks and the file buttons.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>

#include "cardshelf/document.h"
#include "folder_file_dialogs.h"
#include "cardshelf/texts.h"
#include "import_edit_dialogs.h"
#include "qt_user_port.h"
#include "platform/testing/temp_dir.h"
#include "scripted_user.h"
#include "ui/hex_edit.h"
#include "ui/testing/file_dialog_probe.h"
#include "ui/testing/user_input.h"
#include "vfs/pin_text.h"
#include "vfs/kv520_vfs.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;

// The image the dialogs ask for the file header size.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { theVfs = &image_; }
  void TearDown() override { theVfs = nullptr; }
  // Writes `bytes` unchanged into a file in the temporary folder and returns its path. The unnamed
  // ofstream is destroyed at the end of the statement, so the file is flushed and closed before
  // the path is used.
  std::string Write(const char* name, const std::string& bytes) {
    const auto path = (dir_.Path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  KV520::CKV520Vfs image_{0};
  ScriptedUser user_;
  platform::testing::TempDir dir_{"cardshelf-dlg-"};
};

// The hex filter acts on programmatic text as well as on typing. The keys "12G4" leave "124" with
// the caret at 3. setText("a中b") drops the Chinese character, leaving "ab" with the caret at 2.
TEST_F(DialogsTest, IdFieldsKeepHexDigitsWithTheCaretAtTheEnd) {
  CNewFolderDialog dialog(user_);
  dialog.idEdit->clear();
  QTest::keyClicks(dialog.idEdit, "12G4");
  EXPECT_EQ(dialog.idEdit->text(), "124");
  EXPECT_EQ(dialog.idEdit->cursorPosition(), 3);
  dialog.idEdit->setText("a中b");
  EXPECT_EQ(dialog.idEdit->text(), "ab");
  EXPECT_EQ(dialog.idEdit->cursorPosition(), 2);
}

// With 5000 free bytes, the default size of 10240 is refused: the dialog stays Rejected and the
// field is set to the free bytes. The second OK therefore gets past the size check and stops only
// at the reserved ID 3f00. The third OK, with ID 3F02, is accepted with a size of 5000.
TEST_F(DialogsTest, NewFolderShowsItsDefaultsAndPutsTheFreeBytesIntoARefusedSize) {
  CNewFolderDialog dialog(user_);
  EXPECT_EQ(dialog.windowTitle(), "创建目录");
  EXPECT_EQ(dialog.idEdit->text(), "0001");
  EXPECT_EQ(dialog.sizeEdit->text(), "10240");
  EXPECT_EQ(dialog.devPinEdit->text(), "409613754096137540961375");
  EXPECT_EQ(dialog.userPinEdit->text(), "40961375");
  dialog.SetFreeBytes(5000);
  dialog.okButton->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(user_.told.back(), "当前文件夹剩余空间5000字节，不能大于该空间也不能小于或等于0");
  EXPECT_EQ(dialog.sizeEdit->text(), "5000");
  dialog.idEdit->setText("3f00");
  dialog.okButton->click();
  EXPECT_EQ(user_.told.back(), "目录ID为保留,请更改！");
  dialog.idEdit->setText("3F02");
  dialog.okButton->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetFolderId(), 0x3F02);
  EXPECT_EQ(dialog.GetSize(), 5000u);
}

// The file check subtracts the 16-byte header from the free space. With 100 free bytes, a size of
// 85 is refused and replaced by 100 − 16 = 84. Once accepted, list index 2 is returned as file
// type 1, and the proposed ID "0001" as 1.
TEST_F(DialogsTest, NewFileChecksTheSizeLessTheHeaderAndMapsTheType) {
  CNewFileDialog dialog(user_);
  EXPECT_EQ(dialog.sizeEdit->text(), "1024");
  ASSERT_EQ(dialog.typeList->count(), 5);
  EXPECT_EQ(dialog.typeList->itemText(1), "内部可执行文件（不可写)");
  dialog.SetFreeBytes(100);
  dialog.sizeEdit->setText("85");
  dialog.okButton->click();
  EXPECT_EQ(dialog.sizeEdit->text(), "84");
  EXPECT_EQ(user_.told.back(),
            "当前文件夹剩余空间100字节，不能大于剩余空间－文件头大小（16）,也不能小于或等于0");
  dialog.typeList->setCurrentIndex(2);
  dialog.okButton->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetFileType(), 1u);
  EXPECT_EQ(dialog.GetSize(), 84u);
  EXPECT_EQ(dialog.GetFileId(), 1);
}

// Browsing compares the disk file's size with the free space. The 5000-byte file is cut to 3000 −
// 16 = 2984. The 2990-byte file fits 3000 and is shown as it is, but OK cuts it to 2984 by the
// header rule.
TEST_F(DialogsTest, ImportBrowseSizesTheFileToTheFreeSpace) {
  const std::string big = Write("big.bin", std::string(5000, 'x'));
  const std::string near = Write("near.bin", std::string(2990, 'x'));
  CImportFileDialog dialog(user_);
  EXPECT_EQ(dialog.windowTitle(), "导入");
  EXPECT_EQ(dialog.idEdit->text(), "0001");
  dialog.SetFreeBytes(3000);
  user_.paths = {big};
  dialog.OnBrowse();
  EXPECT_EQ(dialog.nameEdit->text().toStdString(), big);
  EXPECT_EQ(dialog.sizeEdit->text(), "2984");
  user_.paths = {near};
  dialog.OnBrowse();
  EXPECT_EQ(dialog.sizeEdit->text(), "2990");
  dialog.okButton->click();
  EXPECT_EQ(dialog.sizeEdit->text(), "2984");
  // An empty ID is refused with its own message. The size, already cut, no longer stops OK.
  dialog.idEdit->clear();
  dialog.okButton->click();
  EXPECT_EQ(user_.told.back(), "请输入文件ID！");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // With only 10 free bytes, the browse is refused, and the previous file name and size stay in
  // their fields.
  dialog.SetFreeBytes(10);
  user_.paths = {big};
  dialog.OnBrowse();
  EXPECT_EQ(user_.told.back(), "当前目录空间不足建立文件!");
  EXPECT_EQ(dialog.nameEdit->text().toStdString(), near);
  EXPECT_EQ(dialog.sizeEdit->text(), "2984");
}

TEST_F(DialogsTest, EditImportReplacesTheFirstBytesAndExportWritesTheEdits) {
  CEditFileDialog dialog(user_);
  EXPECT_EQ(dialog.windowTitle(), "编辑文件");
  std::vector<uint8_t> original(20);
  // Fills bytes 0x40..0x53 so that replaced and kept bytes can be told apart.
  for (int i = 0; i < 20; ++i) original[static_cast<size_t>(i)] = static_cast<uint8_t>(0x40 + i);
  dialog.SetFileData(original.data(), 20);
  user_.paths = {Write("five.bin", "ABCDE")};
  dialog.OnImport();
  dialog.okButton->click();
  std::vector<uint8_t> expected = original;
  // Only the five letters are copied, not the terminating zero. Bytes 5..19 keep their original
  // values.
  std::copy_n("ABCDE", 5, expected.begin());
  EXPECT_EQ(dialog.GetFileData(), expected);

  // Export writes what the editor shows, before OK.
  CEditFileDialog other(user_);
  other.SetFileData(original.data(), 4);
  other.editor->setFocus();
  // "ff" typed at the start overwrites the first byte, 0x40 → 0xFF. The export below expects FF 41
  // 42 43 from the four bytes shown.
  QTest::keyClicks(other.editor, "ff");
  const std::string out = (dir_.Path() / "out.bin").string();
  user_.paths = {out};
  other.OnExport();
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\xFF\x41\x42\x43"));

  // The bytes of a private key go into a file of the owner's alone.
  CEditFileDialog key(user_);
  key.SetFileData(original.data(), 4, KV520::FILE_TYPE_RSA_PRIVATE);
  const std::string keyOut = Write("key.bin", "old");
  // The file already exists with mode 0644. This shows that the export tightens the bits of a file
  // it overwrites, not only those of a new file.
  ASSERT_EQ(::chmod(keyOut.c_str(), 0644), 0);
  user_.paths = {keyOut};
  key.OnExport();
  struct stat st {};
  ASSERT_EQ(::stat(keyOut.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The edit dialog's editor takes Tab and Shift+Tab for its columns; Ctrl+Tab and
// Ctrl+Shift+Tab go on to the next and back to the previous button.
TEST_F(DialogsTest, EditDialogEditorTakesTabAndCtrlTabLeavesIt) {
  CEditFileDialog dialog(user_);
  const std::vector<uint8_t> bytes(20, 0x41);
  dialog.SetFileData(bytes.data(), 20);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // Sends a key to whatever widget has the focus and returns the widget that has it afterwards, so
  // each step checks where the key took the focus.
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return QApplication::focusWidget();
  };
  ASSERT_EQ(QApplication::focusWidget(), dialog.editor);  // the dialog opens in the editor
  EXPECT_EQ(press(Qt::Key_Tab), dialog.editor);
  EXPECT_EQ(dialog.editor->Logic().Mode(), 1);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), dialog.editor);
  EXPECT_EQ(dialog.editor->Logic().Mode(), 2);
  // From the editor, Ctrl+Tab skips the editor's own Tab handling and reaches the export button. A
  // plain Shift+Tab from that button goes back into the editor.
  EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), dialog.exportButton);
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), dialog.editor);
  auto* previous = qobject_cast<QPushButton*>(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->text(), "取消");
  // The Tab presses only switched modes and moved the focus; not one byte changed.
  EXPECT_EQ(dialog.GetFileData(), bytes);  // no key typed anything
}

// Alt+B then Alt+C on byte 0, in the hexadecimal and in the character column: system keys,
// not characters; the file's bytes stay as they were.
TEST_F(DialogsTest, EditDialogTypesNothingWithAlt) {
  CEditFileDialog dialog(user_);
  const std::vector<uint8_t> bytes(20, 0x41);
  dialog.SetFileData(bytes.data(), 20);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_EQ(QApplication::focusWidget(), dialog.editor);
  for (const int mode : {2, 1}) {
    // The first pass runs in mode 2, where the dialog opens. Tab switches to mode 1 for the second
    // pass, with the caret still at byte 0, as the next assertions require.
    if (mode == 1) QTest::keyClick(dialog.editor, Qt::Key_Tab);
    ASSERT_EQ(dialog.editor->Logic().Mode(), mode);
    ASSERT_EQ(dialog.editor->Logic().CaretOffset(), 0);
    kv::ui::testing::PressOnFocus(Qt::Key_B, Qt::AltModifier);
    kv::ui::testing::PressOnFocus(Qt::Key_C, Qt::AltModifier);
    // An Alt key that typed a character would have moved the caret past byte 0.
    EXPECT_EQ(dialog.editor->Logic().CaretOffset(), 0);
  }
  dialog.okButton->click();
  EXPECT_EQ(dialog.GetFileData(), bytes);
}

TEST_F(DialogsTest, PinDialogHidesThePinsAndNamesTheRootFolder) {
  CModifyPasswordDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "修改当前目录的密码");
  // The root flag changes only the title's wording; both PIN fields stay in Password echo mode.
  dialog.SetRootFlag(true);
  EXPECT_EQ(dialog.windowTitle(), "修改根目录的密码");
  EXPECT_EQ(dialog.devPinEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.userPinEdit->echoMode(), QLineEdit::Password);
}

// Every PIN field of the dialogs holds the longest beginning of what is typed whose GBK
// bytes fit the PIN (24 developer, 8 user; a Chinese character takes two), and OK takes
// exactly what it shows: stored as the folder's PIN bytes, nothing more is cut.
TEST_F(DialogsTest, PinFieldsHoldWhatTheirPinBytesTake) {
  // 13 Chinese characters make 26 GBK bytes, two more than the 24-byte developer PIN. The 30 ASCII
  // characters exceed it as well.
  const QString chinese = QString::fromUtf8("口令口令口令口令口令口令口");  // 26 GBK bytes
  const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
  struct Typed {
    QString text;
    int bytesPerCharacter;
  };
  for (const Typed& typed : {Typed{chinese, 2}, Typed{ascii, 1}}) {
    SCOPED_TRACE(typed.text.toStdString());
    CModifyPasswordDialog pins;
    pins.SetDevPin("409613754096137540961375");
    pins.SetUserPin("40961375");
    CNewFolderDialog folder(user_);
    folder.SetFreeBytes(100000);
    struct Field {
      QDialog* dialog;
      QLineEdit* edit;
      size_t bytes;
      std::function<std::string()> taken;
    };
    const Field fields[] = {
        {&pins, pins.devPinEdit, 24, [&] { return pins.GetDevPin(); }},
        {&pins, pins.userPinEdit, 8, [&] { return pins.GetUserPin(); }},
        {&folder, folder.devPinEdit, 24, [&] { return folder.GetDevPin(); }},
        {&folder, folder.userPinEdit, 8, [&] { return folder.GetUserPin(); }},
    };
    // Both dialogs are shown so that ClickWhereDrawn can click their fields where they are
    // actually drawn.
    for (QDialog* dialog : {static_cast<QDialog*>(&pins), static_cast<QDialog*>(&folder)}) {
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    for (const Field& field : fields) {
      ASSERT_TRUE(ui::testing::ClickWhereDrawn(field.edit));
      QTest::keyClick(field.edit, Qt::Key_A, Qt::ControlModifier);  // typing replaces the default
      ui::testing::TypeText(field.edit, typed.text);
      // The characters that fit are the byte count divided by the bytes per character. For
      // example, Chinese text keeps 24 / 2 = 12 characters in a developer field and 8 / 2 = 4 in a
      // user field; ASCII keeps 24 and 8.
      const QString kept = typed.text.left(static_cast<qsizetype>(field.bytes) / typed.bytesPerCharacter);
      EXPECT_EQ(field.edit->text().toStdString(), kept.toStdString()) << field.bytes;
    }
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(pins.okButton));
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(folder.okButton));
    EXPECT_EQ(pins.result(), QDialog::Accepted);
    EXPECT_EQ(folder.result(), QDialog::Accepted);
    for (const Field& field : fields) {
      const std::string shown = field.edit->text().toStdString();
      const std::string taken = field.taken();
      EXPECT_EQ(taken, shown);
      std::string stored = KV520::PinTextToGbk(shown);
      // The PIN bytes are the GBK bytes of the shown text, padded with zeros to the PIN length.
      // Nothing beyond that length is expected, because the field has already cut the text.
      stored.resize(field.bytes, '\0');
      EXPECT_EQ(KV520::PinTextBytes(taken, field.bytes), std::vector<uint8_t>(stored.begin(), stored.end()));
    }
  }
}

// A developer PIN of 24 characters shows whole in its field (hidden, but every character
// there): with the caret after the last character the first is still in view. The
// buttons and fields stay inside the dialog.
TEST_F(DialogsTest, PinDialogShowsAll24CharactersOfADeveloperPin) {
  CModifyPasswordDialog dialog;
  dialog.SetDevPin("409613754096137540961375");
  dialog.SetUserPin("40961375");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  for (QLineEdit* edit : {dialog.devPinEdit, dialog.userPinEdit}) {
    edit->setFocus();
    edit->end(false);
    edit->grab();  // the field scrolls its text when it paints
    const QRect inside = edit->contentsRect();
    const int length = static_cast<int>(edit->text().size());
    // A point just inside the left edge maps to position 0, and one just inside the right edge
    // maps to the end of the text. So the whole text, first character included, fits in the
    // field's width.
    EXPECT_EQ(edit->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y())), 0) << length;
    EXPECT_EQ(edit->cursorPositionAt(QPoint(inside.right() - 2, inside.center().y())), length) << length;
  }
  // Only the dialog's direct children are checked, since their geometry is relative to the dialog.
  for (QWidget* control : dialog.findChildren<QWidget*>()) {
    if (control->parentWidget() == &dialog) {
      EXPECT_TRUE(dialog.rect().contains(control->geometry()));
    }
  }
  // Showing and scrolling the field leave the stored developer PIN untouched.
  EXPECT_EQ(dialog.GetDevPin(), "409613754096137540961375");
}

TEST_F(DialogsTest, HardwareInformationShowsAndStoresPaddedValues) {
  const uint8_t serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  image_.SetHardwareSerial(serial);
  image_.SetCustomerNumber(0x1234);
  CHardInforDialog dialog(image_);
  // The eight serial bytes are shown as 16 hex digits, and the customer number as eight hex digits
  // with leading zeros.
  EXPECT_EQ(dialog.serialEdit->text(), "0102030405060708");
  EXPECT_EQ(dialog.customerEdit->text(), "00001234");
  dialog.serialEdit->setText("ab");
  dialog.customerEdit->setText("9");
  // Short inputs are padded on the right with zeros. "ab" becomes serial bytes AB 00 00 00 00 00
  // 00 00, and "9" becomes customer number 0x90000000.
  dialog.okButton->click();
  uint8_t stored[8];
  image_.GetHardwareSerial(stored);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + 8), (std::vector<uint8_t>{0xAB, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(image_.GetCustomerNumber(), 0x90000000u);
}

// Every file dialog of the program (images: open, save as; disk files: export, import,
// the edit dialog's import and export) offers a file without a dot.
TEST(QtUserPortDialogs, EveryFileDialogOffersAFileWithoutADot) {
  QtUserPort port;
  using kv::ui::testing::NextFileDialog;
  struct Case {
    const char* what;
    std::function<void()> open;
    QFileDialog::AcceptMode mode;
    const char* suffix;
  };
  const Case cases[] = {
      {"open image", [&] { port.ChooseOpenPath(text::kDocumentFilter); }, QFileDialog::AcceptOpen, ""},
      {"save image", [&] { port.ChooseSavePath(text::kDocumentFilter, "NewKvVfs", "kvfs"); },
       QFileDialog::AcceptSave, "kvfs"},
      {"import disk file", [&] { port.ChooseOpenPath(text::kDiskFilter); }, QFileDialog::AcceptOpen, ""},
      {"export disk file", [&] { port.ChooseSavePath(text::kDiskFilter, "0001", "BIN"); }, QFileDialog::AcceptSave,
       "BIN"},
  };
  for (const Case& c : cases) {
    // NextFileDialog runs the opening call and records the file dialog it shows: its filters,
    // accept mode and default suffix.
    const std::optional<kv::ui::testing::FileDialogSeen> seen = NextFileDialog(c.open);
    ASSERT_TRUE(seen.has_value()) << c.what;
    EXPECT_TRUE(kv::ui::testing::FiltersOffer(seen->filters, "noext_program")) << c.what;
    EXPECT_EQ(seen->acceptMode, c.mode) << c.what;
    // Only the save dialogs carry a default suffix; the two open dialogs expect none.
    EXPECT_EQ(seen->defaultSuffix, c.suffix) << c.what;
  }
  // The image filter offers images first, and no other file there.
  const auto seen = NextFileDialog([&] { port.ChooseOpenPath(text::kDocumentFilter); });
  ASSERT_TRUE(seen.has_value());
  // There are exactly two image filters. The first matches image.kvfs but not the name without a
  // dot, so only the second one offers that name.
  ASSERT_EQ(seen->filters.size(), 2);
  EXPECT_TRUE(kv::ui::testing::FiltersOffer({seen->filters[0]}, "image.kvfs"));
  EXPECT_FALSE(kv::ui::testing::FiltersOffer({seen->filters[0]}, "noext_program"));
}

// A save that fails is shown as an error, with the error icon, the operation's text and
// why in full; Enter on the box's focused OK closes it.
TEST(QtUserPortDialogs, AFailedSaveIsShownWithTheErrorIcon) {
  platform::testing::TempDir dir("cardshelf-port-");
  QWidget owner;
  QtUserPort port(&owner);
  CCardshelfDoc doc(port);
  doc.OnNewDocument();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  bool closed = false;
  // The zero-delay timer fires inside the message box's own event loop. It records the icon and
  // text, presses Return on the focused widget (or the box itself if nothing has the focus), and
  // notes whether the box closed. If no modal box is up, it returns at once, and the checks below
  // fail on the initial values.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    icon = box->icon();
    text = box->text();
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : box, Qt::Key_Return);
    closed = !box->isVisible();
  });
  // Saving onto a folder's path fails at the open, and the port shows that failure in a box.
  EXPECT_FALSE(doc.OnSaveDocument(dir.Path().string()));  // a folder's path
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(text.startsWith(QStringLiteral("保存文件操作失败, 错误信息："))) << text.toStdString();
  // The message must end with the open error in full: the path, "for writing" and the system's
  // reason.
  const std::string reason = "cannot open " + dir.Path().string() + " for writing: Is a directory";
  EXPECT_TRUE(text.endsWith(QString::fromStdString(reason))) << text.toStdString();
  EXPECT_TRUE(closed);
  doc.OnCloseDocument();
}

}  // namespace
}  // namespace kv::cardshelf
