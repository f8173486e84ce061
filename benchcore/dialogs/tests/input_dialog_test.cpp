// The input/output data dialog: its length field, modes and data files, on real widgets,
// and the mouse and the keyboard reaching every control where it is drawn.
#include "dialogs/input_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "dialogs/edit_dialog.h"
#include "fake_setup_services.h"
#include "modal.h"
#include "platform/testing/temp_dir.h"
#include "ui/hex_edit.h"
#include "ui/testing/user_input.h"

namespace benchcore::dialogs {
namespace {

class InputDialog : public ::testing::Test {
 protected:
  InputDialog() : dialog(services, [this](QWidget*) { return ++setups, setupAnswer; }) {
    services.settings = {"/cards/card.kvfs", "\\3F02", "0007", 0, ""};
  }
  testing::CFakeSetupServices services;
  int setups = 0;
  bool setupAnswer = true;
  CInputDlg dialog;
};

TEST_F(InputDialog, LengthFieldKeepsDigitsAndRefusesAbove256) {
  dialog.SetData(nullptr, 4);
  dialog.Initialise();
  EXPECT_EQ(dialog.LengthEdit()->text(), "4");
  dialog.LengthEdit()->clear();
  QTest::keyClicks(dialog.LengthEdit(), "1a2");
  EXPECT_EQ(dialog.LengthEdit()->text(), "12");
  EXPECT_EQ(dialog.Editor()->Logic().Length(), 12);

  dialog.LengthEdit()->clear();
  QTest::keyClicks(dialog.LengthEdit(), "300");
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "the data length out of range ( 1 , 256 ) ");
  EXPECT_EQ(dialog.Length(), 30);  // "3" and "30" were taken on the way; 300 is refused
  EXPECT_EQ(dialog.LengthEdit()->selectedText(), "300");

  dialog.LengthEdit()->clear();
  QTest::keyClicks(dialog.LengthEdit(), "0");
  EXPECT_EQ(dialog.Editor()->Logic().Length(), 0);
}

TEST_F(InputDialog, ShowsTheSettingsAndRefreshesThemAfterSetup) {
  dialog.Initialise();
  auto edits = dialog.findChildren<QLineEdit*>();
  const auto shows = [&](const QString& text) {
    return std::any_of(edits.begin(), edits.end(), [&](QLineEdit* e) { return e->text() == text; });
  };
  EXPECT_TRUE(shows("/cards/card.kvfs"));
  EXPECT_TRUE(shows("\\3F02"));
  EXPECT_TRUE(shows("0007"));
  services.settings.FileID = "0009";
  dialog.Setup();
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(shows("0009"));
}

TEST_F(InputDialog, OutputModeShowsAtMost256BytesReadOnly) {
  std::vector<uint8_t> response(300, 0x5A);
  dialog.SetData(response.data(), 300);
  dialog.SetMode(0);
  dialog.Initialise();
  EXPECT_EQ(dialog.windowTitle(), "KV520 Virtual System Output Data");
  EXPECT_EQ(dialog.Editor()->Logic().Length(), 256);
  EXPECT_TRUE(dialog.Editor()->IsReadOnly());
  EXPECT_FALSE(dialog.LengthEdit()->isEnabled());
  EXPECT_TRUE(dialog.LoadButton()->isHidden());
  EXPECT_EQ(dialog.SaveButton()->geometry(), dialog.LoadButton()->geometry());
}

// Setup in output mode saves the card first: into the image it was loaded from, even when
// the settings name another image by now; a card loaded from no file is not saved.
TEST_F(InputDialog, OutputSetupSavesTheCardIntoItsOwnImageAndReportsAFailure) {
  kv::platform::testing::TempDir dir;
  const std::string own = (dir.Path() / "card.kvfs").string();
  ASSERT_EQ(KV520::CKV520Vfs(0).Save(own.c_str()), KV520::VFS_OK);
  ASSERT_EQ(services.card.Load(own.c_str()), KV520::VFS_OK);
  ASSERT_EQ(services.card.NewFile(0x0A01, KV520::FILE_TYPE_DATA, 4), KV520::VFS_OK);
  services.settings.VirtualCardPath = (dir.Path() / "other.kvfs").string();
  dialog.SetMode(0);
  dialog.Initialise();
  dialog.Setup();
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "other.kvfs"));
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(own.c_str()), KV520::VFS_OK);
  EXPECT_NE(saved.FindFile(0x0A01), nullptr);

  services.card = KV520::CDebuggerVfs(0);
  dialog.Setup();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "save the virtual file system error!");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "other.kvfs"));
  EXPECT_EQ(setups, 2);
}

TEST_F(InputDialog, LoadFillsUpToTheLengthAndSaveWritesTheData) {
  kv::platform::testing::TempDir dir;
  std::ofstream(dir.Path() / "ten.bin", std::ios::binary) << "ABCDEFGHIJ";
  dialog.SetData(nullptr, 4);
  dialog.Initialise();
  dialog.Load((dir.Path() / "ten.bin").string());
  auto bytes = dialog.Editor()->Logic().Bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABCD");

  dialog.Editor()->Buffer()[12] = 0x77;  // beyond the file: kept
  dialog.LengthEdit()->clear();
  QTest::keyClicks(dialog.LengthEdit(), "16");
  dialog.Load((dir.Path() / "ten.bin").string());
  bytes = dialog.Editor()->Logic().Bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "ABCDEFGHIJ");
  EXPECT_EQ(bytes[12], 0x77);

  dialog.SaveAs((dir.Path() / "saved.bin").string());
  std::ifstream in(dir.Path() / "saved.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).size(), 16u);

  dialog.Load((dir.Path() / "missing.bin").string());
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "read the file error!");
}

// The middle of byte `offset`'s high digit in the editor's viewport.
QPoint ByteCell(kv::ui::CHexEdit* editor, int offset) {
  const kv::ui::HexEditLogic& logic = editor->Logic();
  const QFontMetrics metrics(editor->font());
  const int w = metrics.horizontalAdvance(QLatin1Char('0')), h = metrics.height();
  return {logic.HexColumnX() + 3 * (offset % logic.BytesPerRow()) * w + w / 2,
          (offset - logic.Top()) / logic.BytesPerRow() * h + h / 2};
}

TEST_F(InputDialog, TheMouseReachesEveryControlWhereItIsDrawn) {
  using kv::ui::testing::ClickWhereDrawn;
  dialog.SetData(nullptr, 16);
  dialog.Initialise();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  kv::ui::CHexEdit* editor = dialog.Editor();
  editor->viewport()->repaint();  // the first paint lays the editor out

  // Into the length field and type: the field gets the digits, not the editor.
  EXPECT_TRUE(ClickWhereDrawn(dialog.LengthEdit()));
  EXPECT_TRUE(dialog.LengthEdit()->hasFocus());
  dialog.LengthEdit()->selectAll();
  QTest::keyClicks(QApplication::focusWidget(), "20");
  EXPECT_EQ(dialog.LengthEdit()->text(), "20");
  EXPECT_EQ(editor->Logic().Length(), 20);
  EXPECT_EQ(editor->Logic().Bytes()[0], 0);

  // A click on byte 5 puts the caret there; typed digits fill it.
  EXPECT_TRUE(ClickWhereDrawn(editor->viewport(), Qt::LeftButton, ByteCell(editor, 5)));
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(editor->Logic().CaretOffset(), 5);
  QTest::keyClicks(QApplication::focusWidget(), "7f");
  EXPECT_EQ(editor->Logic().Bytes()[5], 0x7F);

  // A right click on byte 9 opens the menu; "Insert BYTE" asks for the value and writes it.
  EXPECT_TRUE(ClickWhereDrawn(editor->viewport(), Qt::RightButton, ByteCell(editor, 9)));
  QMenu* menu = editor->ContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(editor->Logic().CaretOffset(), 9);
  QAction* insertByte = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == "&Insert BYTE   (Decimal)") insertByte = action;
  }
  ASSERT_NE(insertByte, nullptr);
  testing::WhenModal<CEditDialog>([](CEditDialog* entry) {
    EXPECT_EQ(entry->windowTitle(), "Insert BYTE   (Decimal)");
    QTest::keyClicks(entry->Edit(), "65");
    QTest::keyClick(entry->Edit(), Qt::Key_Return);
  });
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(insertByte).center());
  EXPECT_EQ(editor->Logic().Bytes()[9], 65);
  EXPECT_EQ(editor->Logic().CaretOffset(), 10);

  // The buttons take their clicks too.
  EXPECT_TRUE(ClickWhereDrawn(dialog.findChild<QPushButton*>("button5014")));
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(ClickWhereDrawn(dialog.findChild<QPushButton*>("button1")));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Alt+B then Alt+C on byte 0, in the hexadecimal and in the character column: system keys,
// not characters; the data stays as it was.
TEST_F(InputDialog, TheEditorTypesNothingWithAlt) {
  dialog.SetData(nullptr, 16);
  dialog.Initialise();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  kv::ui::CHexEdit* editor = dialog.Editor();
  editor->viewport()->repaint();
  ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(editor->viewport(), Qt::LeftButton, ByteCell(editor, 0)));
  for (const int mode : {2, 1}) {
    if (mode == 1) QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(editor->Logic().Mode(), mode);
    kv::ui::testing::PressOnFocus(Qt::Key_B, Qt::AltModifier);
    kv::ui::testing::PressOnFocus(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(editor->Logic().CaretOffset(), 0);
  }
  const std::span<const uint8_t> bytes = editor->Logic().Bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(16, 0));
}

// Tab goes from control to control, and Ctrl+Tab (which TabChain presses on the editor)
// leaves the editor, whose own Tab switches its column.
TEST_F(InputDialog, TabGoesThroughTheControlsFromTopToBottomAndCtrlTabLeavesTheEditor) {
  dialog.SetData(nullptr, 16);
  dialog.Initialise();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  const auto named = [this](const char* name) { return dialog.findChild<QWidget*>(name); };
  const std::vector<QWidget*> order = {named("edit5021"),   named("edit5022"),   named("edit5006"),
                                       named("hex5009"),    named("button5020"), named("button5007"),
                                       named("button5014"), named("button1"),    named("edit5024")};
  ASSERT_TRUE(kv::ui::testing::ClickWhereDrawn(named("edit5024")));
  EXPECT_EQ(kv::ui::testing::TabChain(9), order);
  // In the editor Tab switches to the character column and the focus stays; back from
  // the editor with Ctrl+Shift+Tab: the length field, and the editor kept its column.
  dialog.Editor()->setFocus();
  QTest::keyClick(dialog.Editor(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.Editor());
  EXPECT_EQ(dialog.Editor()->Logic().Mode(), 1);
  EXPECT_EQ(kv::ui::testing::TabChain(1, true), std::vector<QWidget*>{named("edit5006")});
  EXPECT_EQ(dialog.Editor()->Logic().Mode(), 1);
}

}  // namespace
}  // namespace benchcore::dialogs

