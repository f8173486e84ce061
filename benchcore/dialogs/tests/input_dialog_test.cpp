// The input/output data dialog: its length field, modes and data files, on real widgets.
#include "dialogs/input_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "fake_setup_services.h"
#include "modal.h"
#include "platform/testing/temp_dir.h"
#include "ui/hex_edit.h"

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

}  // namespace
}  // namespace benchcore::dialogs

