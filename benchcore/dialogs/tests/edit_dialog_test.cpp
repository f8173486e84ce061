// "Instant Edit" and the hex editor's insert commands, typed into real widgets.
#include "dialogs/edit_dialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "dialogs/typed_value.h"
#include "modal.h"
#include "ui/hex_edit.h"

namespace benchcore::dialogs {
namespace {

using testing::WhenModal;

TEST(EditDialog, FiltersWhileTypingAndConvertsOnOk) {
  CEditDialog dialog(kTypedDouble);
  EXPECT_EQ(dialog.windowTitle(), "Insert Double");
  dialog.Edit()->setText("1.5.3");  // pasted: cut before the second point
  EXPECT_EQ(dialog.Edit()->text(), "1.5");
  QTest::keyClick(dialog.Edit(), '.');  // typed: refused
  EXPECT_EQ(dialog.Edit()->text(), "1.5");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // 1.5 as a double is 0x3FF8000000000000, whose little-endian bytes are six zeros followed by F8
  // 3F.
  EXPECT_EQ(dialog.Value(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

  CEditDialog byte(kTypedByte);
  QTest::keyClicks(byte.Edit(), "12a3");
  // The 'a' is refused while typing, and the caret stays after the last kept digit.
  EXPECT_EQ(byte.Edit()->text(), "123");
  EXPECT_EQ(byte.Edit()->cursorPosition(), 3);
}

TEST(EditDialog, ATooLongTextIsRefusedAndTheDialogStays) {
  CEditDialog dialog(kTypedString);
  // The length limit is raised so the line edit does not cut the 513 characters itself, and the
  // dialog's own check is reached.
  dialog.Edit()->setMaxLength(1000);
  dialog.Edit()->setText(QString(513, 'x'));
  // The handler answers the message box once it opens modally during accept.
  WhenModal<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->text(), "the input data  too lang!");
    box->accept();
  });
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Value().empty());
}

// An 8-byte editor of Benchcore's build with the caret moved to `caret`.
struct Editor {
  explicit Editor(int caret) : editor(kv::ui::HexEditBuild::Benchcore) {
    ConnectInsertCommands(&editor);
    const uint8_t zeros[8] = {};
    editor.SetData(zeros, 8);
    // Each byte is two hex digits, so two Right presses move the caret by one byte.
    for (int i = 0; i < caret * 2; ++i) QTest::keyClick(&editor, Qt::Key_Right);
  }
  void Insert(int kind, const char* typed) {
    // When the insert command opens the typed-value dialog modally, the handler types into it and
    // accepts.
    WhenModal<CEditDialog>([typed](CEditDialog* dialog) {
      QTest::keyClicks(dialog->Edit(), typed);
      dialog->accept();
    });
    emit editor.insertValueRequested(kind);
  }
  std::vector<uint8_t> Bytes() const { auto b = editor.Logic().Bytes(); return {b.begin(), b.end()}; }
  kv::ui::CHexEdit editor;
};

TEST(InsertCommands, WriteAtTheCaretAndClipAtTheEnd) {
  Editor word(2);
  // 4660 is 0x1234. It is written little-endian at offset 2 as 34 12, the inserted range is 2 to
  // 4, and the caret ends at 4.
  word.Insert(kTypedWord, "4660");
  EXPECT_EQ(word.Bytes(), (std::vector<uint8_t>{0, 0, 0x34, 0x12, 0, 0, 0, 0}));
  EXPECT_EQ(word.editor.Logic().InsertedRange(), std::make_pair(2, 4));
  EXPECT_EQ(word.editor.Logic().CaretOffset(), 4);

  Editor dword(6);
  // A dword at offset 6 of 8 bytes keeps only its first two bytes, 01 00. The caret stops at 7,
  // the last byte.
  dword.Insert(kTypedDword, "1");
  EXPECT_EQ(dword.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x01, 0x00}));
  EXPECT_EQ(dword.editor.Logic().CaretOffset(), 7);

  Editor byte(0);
  byte.Insert(kTypedByte, "300");
  EXPECT_EQ(byte.Bytes()[0], 0x2C);
}

TEST(InsertCommands, AStringReplacesTheSelectionStartAndCancelChangesNothing) {
  Editor text(0);
  // The string is written from the lower end of the selection, offset 2, and the selection is
  // cleared to -1, -1.
  text.editor.SetSel(5, 2);
  text.Insert(kTypedString, "ABC");
  EXPECT_EQ(text.Bytes(), (std::vector<uint8_t>{0, 0, 'A', 'B', 'C', 0, 0, 0}));
  EXPECT_EQ(text.editor.GetSel(), std::make_pair(-1, -1));

  Editor cancelled(1);
  // The dialog is rejected after typing, so no byte may change.
  WhenModal<CEditDialog>([](CEditDialog* dialog) {
    QTest::keyClicks(dialog->Edit(), "9");
    dialog->reject();
  });
  emit cancelled.editor.insertValueRequested(kTypedByte);
  EXPECT_EQ(cancelled.Bytes(), std::vector<uint8_t>(8, 0));
}

}  // namespace
}  // namespace benchcore::dialogs

