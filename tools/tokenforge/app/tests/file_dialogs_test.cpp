// Tokenforge's file dialogs as the browse buttons open them: every one offers a program
// file without a dot (the image, download and key files alike); and its message boxes
// show their whole caption.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "page_init.h"
#include "tokenforge/messages.h"
#include "tokenforge/pages/page_down_file.h"
#include "tokenforge/pages/page_rsa_key.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "ui/message_box_caption.h"
#include "ui/testing/file_dialog_probe.h"

namespace kv::tokenforge::testing {
namespace {

using kv::ui::testing::FiltersOffer;
using kv::ui::testing::NextFileDialog;

// The dialog a click on the button opens, read and cancelled.
std::optional<kv::ui::testing::FileDialogSeen> DialogOf(QPushButton* button) {
  EXPECT_TRUE(button->isEnabled());
  return NextFileDialog([button] { QTest::mouseClick(button, Qt::LeftButton); });
}

TEST(TokenforgeFileDialogs, EveryBrowseButtonOffersAFileWithoutADot) {
  TestApplication();
  CPageInit init;
  init.show();
  QTest::mouseClick(init.ModeRadio(2), Qt::LeftButton);  // copying an image enables its browse button
  CPageDownFile download(nullptr);
  download.show();
  CPageRsaKey keys(nullptr);
  keys.show();

  struct Case {
    const char* what;
    QPushButton* button;
    const char* ownFile;  // the file of the dialog's first filter
    QFileDialog::AcceptMode mode;
  };
  const Case cases[] = {
      {"image to copy", init.BrowseButton(), "image.kvfs", QFileDialog::AcceptOpen},
      {"file to download", download.findChild<QPushButton*>("button1016"), "noext_program", QFileDialog::AcceptOpen},
      {"public key file", keys.findChild<QPushButton*>("button1008"), "key.pub", QFileDialog::AcceptSave},
      {"private key file", keys.findChild<QPushButton*>("button1010"), "key.pri", QFileDialog::AcceptSave},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.button, nullptr) << c.what;
    const auto seen = DialogOf(c.button);
    ASSERT_TRUE(seen.has_value()) << c.what;
    EXPECT_TRUE(FiltersOffer(seen->filters, "noext_program")) << c.what;
    EXPECT_TRUE(FiltersOffer({seen->filters.first()}, c.ownFile)) << c.what;
    EXPECT_EQ(seen->acceptMode, c.mode) << c.what;
  }
}

TEST(TokenforgeMessages, BoxesShowTheWholeApplicationName) {
  TestApplication();
  int width = 0, needed = 0;
  QString caption;
  ModalDriver driver;
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    caption = box->windowTitle();
    width = box->width();
    needed = kv::ui::CaptionWidth(caption, QApplication::font());
    box->button(QMessageBox::Ok)->click();
  });
  QWidget owner;
  ShowTokenforgeMessage(&owner, kNoTokenText);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(caption, kAppName);
  EXPECT_GE(width, needed);
}

}  // namespace
}  // namespace kv::tokenforge::testing
