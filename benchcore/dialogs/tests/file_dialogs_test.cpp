// The driver's file dialogs as their buttons open them (the setup dialog's browse and new,
// the data dialog's Load and Save As): each offers a file without a dot. And its message
// boxes show their whole caption.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "benchcore/agdi.h"
#include "dialogs/input_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/setup_dialog.h"
#include "fake_setup_services.h"
#include "modal.h"
#include "platform/testing/temp_dir.h"
#include "ui/message_box_caption.h"
#include "ui/testing/file_dialog_probe.h"

namespace benchcore::dialogs {
namespace {

using kv::ui::testing::FiltersOffer;
using kv::ui::testing::NextFileDialog;

// Returns the first child push button whose text equals `text` exactly, or nullptr; the caller
// asserts on nullptr with the button's text, so a renamed button fails by name instead of
// crashing.
QPushButton* ButtonOf(QWidget& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

TEST(DriverFileDialogs, EveryFileDialogOffersAFileWithoutADot) {
  kv::platform::testing::TempDir dir;
  const std::filesystem::path image = dir.Path() / "card.kvfs";
  testing::WriteImageWithFolders(image);
  testing::CFakeSetupServices services;
  // Points the settings at the image written just above, so the setup dialog's buttons have a real
  // image to work from.
  services.settings = {image.string(), "\\", "0001", 0, ""};
  CSetupDlg setup(services, true);
  setup.Initialise();
  setup.show();
  // The data dialog's setup callback answers true without opening anything.
  CInputDlg data(services, [](QWidget*) { return true; });
  data.Initialise();
  data.show();

  struct Case {
    QWidget* dialog;
    const char* button;
    const char* ownFile;  // the file of the first filter
    // Browse and Load must open a file dialog in open mode; new and Save As must open one in save
    // mode.
    QFileDialog::AcceptMode mode;
  };
  const Case cases[] = {
      {&setup, "browse", "card.kvfs", QFileDialog::AcceptOpen},
      {&setup, "new", "card.kvfs", QFileDialog::AcceptSave},
      {&data, "Load", "noext_program", QFileDialog::AcceptOpen},
      {&data, "Save As", "noext_program", QFileDialog::AcceptSave},
  };
  for (const Case& c : cases) {
    QPushButton* button = ButtonOf(*c.dialog, c.button);
    ASSERT_NE(button, nullptr) << c.button;
    // NextFileDialog performs the click and reports the file dialog it opened; an empty optional
    // means no file dialog appeared.
    const auto seen = NextFileDialog([button] { QTest::mouseClick(button, Qt::LeftButton); });
    ASSERT_TRUE(seen.has_value()) << c.button;
    EXPECT_TRUE(FiltersOffer(seen->filters, "noext_program")) << c.button;
    // Only the first filter is checked against the dialog's own file: a ".kvfs" image for the
    // setup dialog, and a dotless name for the data dialog, whose own files need not have an
    // extension.
    EXPECT_TRUE(FiltersOffer({seen->filters.first()}, c.ownFile)) << c.button;
    EXPECT_EQ(seen->acceptMode, c.mode) << c.button;
  }
}

TEST(DriverMessageBoxes, ShowTheirWholeCaption) {
  int width = 0, needed = 0;
  // ShowMessageBox blocks in its modal loop, so the handler is queued first; it measures the box,
  // then clicks OK so the call returns AG_DIALOG_OK.
  testing::WhenModal<QMessageBox>([&](QMessageBox* box) {
    width = box->width();
    needed = kv::ui::CaptionWidth(box->windowTitle(), QApplication::font());
    box->button(QMessageBox::Ok)->click();
  });
  QWidget owner;
  EXPECT_EQ(ShowMessageBox(&owner, "Verify OK!", kVerifyCaption, AG_BOX_ICON_WARNING), AG_DIALOG_OK);
  // A zero width would make the next check pass trivially, so a measurable caption is required
  // first.
  EXPECT_GT(needed, 0);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace benchcore::dialogs
