// Enter in every dialog of the program, pressed on the widget that has the focus after the
// user tabbed there: a focused button is pressed, from any other control the default one;
// what the dialog's caller then does (or does not do) to the image is checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <iterator>

#include "cardshelf/command_ids.h"
#include "cardshelf/document.h"
#include "cardshelf/entry_clipboard.h"
#include "cardshelf/entry_record.h"
#include "cardshelf_view.h"
#include "folder_file_dialogs.h"
#include "import_edit_dialogs.h"
#include "main_frame.h"
#include "platform/testing/temp_dir.h"
#include "qt_user_port.h"
#include "scripted_user.h"
#include "tree_dialog.h"
#include "ui/hex_edit.h"
#include "ui/testing/user_input.h"
#include "vfs/file_header.h"
#include "vfs/folder_header.h"
#include "vfs/kv520_vfs.h"

namespace kv::cardshelf {
namespace {

using testing::ScriptedUser;
namespace input = kv::ui::testing;

QPushButton* ButtonNamed(QWidget* window, const char* text) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(text)) return button;
  }
  ADD_FAILURE() << "no button " << text;
  return nullptr;
}

// Replaces the text of a field as a user does: a click into it, Ctrl+A, the new text typed.
void TypeInto(QLineEdit* edit, const QString& text) {
  ASSERT_TRUE(input::ClickWhereDrawn(edit));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  input::TypeText(edit, text);
}

// Runs a dialog modally, as the program does, with `act` as the user once it shows. A
// dialog that `act` leaves open is a failure, and is closed.
int RunAsUser(QDialog& dialog, const std::function<void(QDialog&)>& act) {
  QTimer::singleShot(0, &dialog, [&dialog, act] {
    // The window system makes a new modal dialog the active window, with the keyboard.
    if (!QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }))
      ADD_FAILURE() << "the dialog is not active";
    act(dialog);
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog.reject();
    }
  });
  return dialog.exec();
}
DialogRunner AsUser(std::function<void(QDialog&)> act) {
  return [act](QDialog& dialog) { return RunAsUser(dialog, act); };
}

// Tabs to the control `focus` picks and presses Enter there.
template <class Dialog>
using Pick = std::function<QWidget*(Dialog&)>;
template <class Dialog>
void EnterOn(Dialog& dialog, const Pick<Dialog>& focus) {
  QWidget* target = focus(dialog);
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(input::TabTo(target)) << target->metaObject()->className();
  input::PressOnFocus(Qt::Key_Return);
}

template <class Dialog>
struct Case {
  const char* focus;
  Pick<Dialog> pick;
  bool done;  // the dialog's command was carried out
};

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClipboardEntries({});
    frame_ = std::make_unique<CMainFrame>(doc_, user_, nullptr);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  }
  void TearDown() override {
    frame_.reset();
    doc_.OnCloseDocument();
  }
  void NewImage() { ASSERT_TRUE(doc_.OnNewDocument()); }
  CCardshelfView* View() { return frame_->View(); }
  CTreeDialog* Tree() { return frame_->TreeDialog(); }
  KV520::CUnknownHeader* Entry(const char* path) { return FindEntryByPath(*theVfs, path); }
  // Runs the list command that opens a D once a case: the user types the ID 0abc, tabs to
  // the case's control and presses Enter; entry 0ABC is made, or not, as the case says.
  template <class D>
  void MakeByEnter(int command, std::initializer_list<Case<D>> cases) {
    for (const Case<D>& c : cases) {
      SCOPED_TRACE(c.focus);
      NewImage();
      View()->runDialog = AsUser([&c](QDialog& dialog) {
        auto& d = dynamic_cast<D&>(dialog);
        TypeInto(d.idEdit, "0abc");
        EnterOn(d, c.pick);
      });
      frame_->OnCommand(command);
      EXPECT_EQ(Entry("\\0ABC") != nullptr, c.done);
    }
  }
  std::string Disk(const char* name, const std::string& bytes) {
    const auto path = (dir_.Path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  ScriptedUser user_;
  CCardshelfDoc doc_{user_};
  std::unique_ptr<CMainFrame> frame_;
  platform::testing::TempDir dir_{"cardshelf-keys-"};
};

TEST_F(DialogKeys, NewFolderIsMadeByEnterExceptOnCancel) {
  using D = CNewFolderDialog;
  MakeByEnter<D>(ID_NEW_FOLDER, {
                                    {"确定", [](D& d) { return ButtonNamed(&d, "确定"); }, true},
                                    {"取消", [](D& d) { return ButtonNamed(&d, "取消"); }, false},
                                    {"ID field", [](D& d) { return d.idEdit; }, true},
                                    {"user PIN field", [](D& d) { return d.userPinEdit; }, true},
                                });
}

TEST_F(DialogKeys, NewFileIsMadeByEnterExceptOnCancel) {
  using D = CNewFileDialog;
  MakeByEnter<D>(ID_NEW_FILE, {
                                  {"创建", [](D& d) { return ButtonNamed(&d, "创建(&C)"); }, true},
                                  {"取消", [](D& d) { return ButtonNamed(&d, "取消(&X)"); }, false},
                                  {"size field", [](D& d) { return d.sizeEdit; }, true},
                                  {"type list", [](D& d) { return d.typeList; }, true},
                              });
}

// At open the focus is in the new file's ID field with the proposed "0001" selected: the ID
// the user types replaces it, and Enter makes the file with that ID.
TEST_F(DialogKeys, AnIdTypedAtOpenReplacesTheProposedOne) {
  NewImage();
  View()->runDialog = AsUser([](QDialog& dialog) {
    auto& d = dynamic_cast<CNewFileDialog&>(dialog);
    ASSERT_EQ(QApplication::focusWidget(), d.idEdit);
    EXPECT_EQ(d.idEdit->selectedText(), "0001");
    QTest::keyClicks(QApplication::focusWidget(), "0005");
    EXPECT_EQ(d.idEdit->text(), "0005");
    input::PressOnFocus(Qt::Key_Return);
  });
  frame_->OnCommand(ID_NEW_FILE);
  EXPECT_NE(Entry("\\0005"), nullptr);
  EXPECT_EQ(Entry("\\0001"), nullptr);
}

// Enter on "..." browses for a disk file and leaves the dialog open; Escape then closes it.
TEST_F(DialogKeys, ImportRunsTheFocusedButton) {
  using D = CImportFileDialog;
  const std::string typed = Disk("typed.bin", "0123456789");
  const std::string browsed = Disk("browsed.bin", "abc");
  const Case<D> cases[] = {
      {"...", [](D& d) { return d.browseButton; }, false},
      {"创建", [](D& d) { return ButtonNamed(&d, "创建(&C)"); }, true},
      {"取消", [](D& d) { return ButtonNamed(&d, "取消(&X)"); }, false},
      {"file name field", [](D& d) { return d.nameEdit; }, true},
      {"type list", [](D& d) { return d.typeList; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    NewImage();
    user_.paths = {browsed};
    View()->runDialog = AsUser([&](QDialog& dialog) {
      auto& d = dynamic_cast<D&>(dialog);
      TypeInto(d.nameEdit, QString::fromStdString(typed));
      TypeInto(d.idEdit, "0abc");
      TypeInto(d.sizeEdit, "16");
      EnterOn(d, c.pick);
      if (d.isVisible()) {
        EXPECT_EQ(c.pick(d), d.browseButton);
        EXPECT_TRUE(user_.paths.empty());  // the file dialog was asked
        EXPECT_EQ(d.nameEdit->text().toStdString(), browsed);
        input::PressOnFocus(Qt::Key_Escape);
      }
    });
    frame_->OnCommand(ID_IMPORT_FILE);
    auto* file = dynamic_cast<KV520::CFileHeader*>(Entry("\\0ABC"));
    EXPECT_EQ(file != nullptr, c.done);
    if (file != nullptr) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->GetData()), 10), "0123456789");
    }
  }
}

TEST_F(DialogKeys, PinChangeIsStoredByEnterExceptOnCancel) {
  using D = CModifyPasswordDialog;
  const Case<D> cases[] = {
      {"确定", [](D& d) { return d.okButton; }, true},
      {"取消", [](D& d) { return ButtonNamed(&d, "取消"); }, false},
      {"developer PIN field", [](D& d) { return d.devPinEdit; }, true},
      {"user PIN field", [](D& d) { return d.userPinEdit; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    NewImage();
    Tree()->Tree()->setCurrentItem(Tree()->RootItem());
    Tree()->runDialog = AsUser([&](QDialog& dialog) {
      auto& d = dynamic_cast<D&>(dialog);
      TypeInto(d.userPinEdit, "1234");
      EnterOn(d, c.pick);
    });
    frame_->OnCommand(ID_MODIFY_PIN);
    KV520::CFolderHeader* root = theVfs->GetCurrentFolder();
    ASSERT_NE(root, nullptr);
    uint8_t pin[8];
    root->GetUserPin(pin);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pin), 8), c.done ? std::string("1234\0\0\0\0", 8) : "40961375");
  }
}

// The edit dialog: Enter on 确定 stores the edits, on 取消 drops them, on 导出 and 导入 runs
// them with the dialog left open; in the editor it presses nothing.
TEST_F(DialogKeys, EditDialogRunsTheFocusedButton) {
  using D = CEditFileDialog;
  const std::string exported = (dir_.Path() / "exported.bin").string();
  const std::string imported = Disk("imported.bin", "Z");
  struct EditCase {
    const char* focus;
    Pick<D> pick;
    uint8_t stored;     // the file's first byte afterwards
    uint8_t inEditor;   // the editor's first byte while the dialog stays open (0: it closed)
  };
  const EditCase cases[] = {
      {"确定", [](D& d) { return d.okButton; }, 0xAB, 0},
      {"取消", [](D& d) { return ButtonNamed(&d, "取消"); }, 0x00, 0},
      {"导出", [](D& d) { return d.exportButton; }, 0x00, 0xAB},
      {"导入", [](D& d) { return d.importButton; }, 0x00, 'Z'},
      {"editor", [](D& d) { return d.editor; }, 0x00, 0xAB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    NewImage();
    View()->runDialog = AsUser([](QDialog& dialog) {
      auto& d = dynamic_cast<CNewFileDialog&>(dialog);
      TypeInto(d.idEdit, "0005");
      TypeInto(d.sizeEdit, "4");
      input::PressOnFocus(Qt::Key_Return);
    });
    frame_->OnCommand(ID_NEW_FILE);
    ASSERT_NE(Entry("\\0005"), nullptr);
    View()->selectRow(0);
    user_.paths = {std::string(c.focus) == "导出" ? exported : imported};
    View()->runDialog = AsUser([&](QDialog& dialog) {
      auto& d = dynamic_cast<D&>(dialog);
      ASSERT_EQ(QApplication::focusWidget(), d.editor);
      QTest::keyClicks(d.editor, "ab");
      EnterOn(d, c.pick);
      if (!d.isVisible()) return;
      uint8_t first = 0;
      d.editor->GetData(&first, 1);
      EXPECT_EQ(first, c.inEditor);
      // Leave as a user does: out of the editor with Ctrl+Tab, then Escape.
      if (QApplication::focusWidget() == d.editor) input::PressOnFocus(Qt::Key_Tab, Qt::ControlModifier);
      input::PressOnFocus(Qt::Key_Escape);
    });
    frame_->OnCommand(ID_EDIT_FILE);
    auto* file = dynamic_cast<KV520::CFileHeader*>(Entry("\\0005"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetData()[0], c.stored);
    if (std::string(c.focus) == "导出") {
      std::ifstream in(exported, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\xAB\0\0\0", 4));
    }
  }
}

TEST_F(DialogKeys, HardwareInformationIsStoredByEnterExceptOnCancel) {
  using D = CHardInforDialog;
  const Case<D> cases[] = {
      {"确定", [](D& d) { return d.okButton; }, true},
      {"取消", [](D& d) { return ButtonNamed(&d, "取消"); }, false},
      {"customer field", [](D& d) { return d.customerEdit; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    KV520::CKV520Vfs image(0);
    image.SetCustomerNumber(0x11111111);
    D dialog(image);
    RunAsUser(dialog, [&](QDialog&) {
      TypeInto(dialog.customerEdit, "12345678");
      EnterOn(dialog, c.pick);
    });
    EXPECT_EQ(image.GetCustomerNumber(), c.done ? 0x12345678u : 0x11111111u);
  }
}

// The hardware serial field, full with its 16 digits, has them selected at open: a serial
// typed then replaces them.
TEST_F(DialogKeys, ASerialTypedAtOpenReplacesTheShownOne) {
  KV520::CKV520Vfs image(0);
  CHardInforDialog dialog(image);
  RunAsUser(dialog, [&](QDialog&) {
    ASSERT_EQ(QApplication::focusWidget(), dialog.serialEdit);
    EXPECT_EQ(dialog.serialEdit->selectedText().size(), 16);
    QTest::keyClicks(QApplication::focusWidget(), "0102030405060708");
    input::PressOnFocus(Qt::Key_Return);
  });
  uint8_t serial[8];
  image.GetHardwareSerial(serial);
  EXPECT_EQ(std::vector<uint8_t>(serial, serial + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DialogKeys, TheAboutBoxClosesOnEnter) {
  CAboutDlg about;
  EXPECT_EQ(RunAsUser(about, [](QDialog&) { input::PressOnFocus(Qt::Key_Return); }), QDialog::Accepted);
}

// The program's questions answer with the button that has the focus: the default one
// (否) until the user tabs to another.
TEST_F(DialogKeys, AQuestionAnswersWithTheFocusedButton) {
  QtUserPort port(frame_.get());
  for (const bool tabToYes : {false, true}) {
    QTimer::singleShot(0, [tabToYes] {
      QMessageBox* box = nullptr;
      if (!QTest::qWaitFor([&box] { return (box = qobject_cast<QMessageBox*>(QApplication::activeWindow())); })) {
        ADD_FAILURE() << "no active question";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        return;
      }
      if (tabToYes) {
        ASSERT_TRUE(input::TabTo(box->button(QMessageBox::Yes)));
      }
      input::PressOnFocus(Qt::Key_Return);
    });
    EXPECT_EQ(port.Ask("?"), tabToYes);
  }
}

}  // namespace
}  // namespace kv::cardshelf
