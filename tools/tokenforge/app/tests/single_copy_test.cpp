// A single image copy started from the initialisation page as its user starts it (copy
// mode, the image path typed, "初始化" clicked) against an emulated token: the run dialog
// copies the image and closes itself with its one message, for a copy that succeeds, an
// image that cannot be opened, a copy the token fails, a cancelled PIN prompt and no token.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "copy_vfs_dialog.h"
#include "emulator/testing/token_daemon.h"
#include "full_capacity_image.h"
#include "page_init.h"
#include "platform/testing/temp_dir.h"
#include "stored_token_image.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "tokenforge_dlg.h"
#include "ui/testing/user_input.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;
using testing::TypeAndAccept;
using ui::testing::ClickWhereDrawn;

const QString kCopyOperation = QStringLiteral("从虚拟文件系统复制KV520");

// An image with a folder and two files, saved at `path`.
std::unique_ptr<KV520::CKV520Vfs> SaveImage(const std::string& path) {
  auto image = std::make_unique<KV520::CKV520Vfs>(0);
  EXPECT_EQ(image->CreateFolder(0x1200, 0x400), KV520::VFS_OK);
  KV520::CFileHeader* file = nullptr;
  EXPECT_EQ(image->AddFile(0x0001, KV520::FILE_TYPE_DATA, 3000, &file), KV520::VFS_OK);
  std::fill_n(file->GetData(), 3000, 0x5A);
  EXPECT_EQ(image->NewFile(0x0002, KV520::FILE_TYPE_EXE, 40), KV520::VFS_OK);
  EXPECT_EQ(image->Save(path.c_str()), KV520::VFS_OK);
  return image;
}

// Answers the developer-PIN prompt with the card type's default PIN.
void DefaultPin(CCheckDevPwd* prompt) { TypeAndAccept(prompt->PinEdit(), QString::fromLatin1(KV520::CardDefaultDevPin(0))); }

class SingleCopy : public testing::WithTestApplication, public ::testing::Test {
 protected:
  SingleCopy() {
    ResetRememberedDevPin();
    page_.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&page_));
  }

  // Chooses copy mode, types `imagePath`, clears both option boxes and clicks "初始化";
  // `prompt` answers the developer-PIN prompt (none: no prompt is expected). Answers the
  // messages shown, once the run dialog has closed.
  QStringList Copy(const QString& imagePath, std::optional<std::function<void(CCheckDevPwd*)>> prompt) {
    EXPECT_TRUE(ClickWhereDrawn(page_.ModeRadio(kModeCopyImage), Qt::LeftButton, QPoint(6, 6)));
    EXPECT_TRUE(page_.PathEdit()->isEnabled());
    EXPECT_TRUE(ClickWhereDrawn(page_.PathEdit()));
    page_.PathEdit()->selectAll();
    QTest::keyClicks(page_.PathEdit(), imagePath);
    for (QCheckBox* box : {page_.CustomerBox(), page_.AtrBox()}) {
      if (box->isChecked()) {
        EXPECT_TRUE(ClickWhereDrawn(box, Qt::LeftButton, QPoint(6, box->height() / 2)));
      }
      EXPECT_FALSE(box->isChecked());
    }
    ModalDriver driver;
    if (prompt) driver.Then<CCheckDevPwd>(*prompt);
    driver.AcceptMessage();
    EXPECT_TRUE(ClickWhereDrawn(page_.StartButton()));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the run dialog closes itself";
    return driver.Messages();
  }

  platform::testing::TempDir files_{"tokenforge-copy-"};
  std::string imagePath_ = (files_.Path() / "image.kvfs").string();
  CPageInit page_;
};

TEST_F(SingleCopy, TheImageIsCopiedIntoTheTokenAndTheCopyReportsSuccess) {
  emulator::testing::TokenDaemon daemon(1);
  const auto image = SaveImage(imagePath_);
  EXPECT_EQ(Copy(QString::fromStdString(imagePath_), DefaultPin), QStringList{QStringLiteral("成功完成复制")});
  const auto stored = testing::StoredTokenImage(daemon.StateDir() / "token-0");
  EXPECT_EQ(testing::TreeDifferences(*image, *stored), std::vector<std::string>{});
}

TEST_F(SingleCopy, AnImageThatCannotBeOpenedIsNamedAndNothingIsWritten) {
  emulator::testing::TokenDaemon daemon(1);
  const auto before = testing::StoredTokenImage(daemon.StateDir() / "token-0");
  const QString missing = QString::fromStdString((files_.Path() / "missing.kvfs").string());
  EXPECT_EQ(Copy(missing, DefaultPin), QStringList{QStringLiteral("无法打开文件 %1").arg(missing)});
  const auto after = testing::StoredTokenImage(daemon.StateDir() / "token-0");
  EXPECT_EQ(testing::TreeDifferences(*before, *after), std::vector<std::string>{});
}

TEST_F(SingleCopy, ACopyTheTokenFailsReportsItsCodesText) {
  // The token refuses the first file write with 65 E0.
  emulator::testing::TokenDaemon daemon(emulator::testing::TokenDaemon::Options{1, true, {"--fail-command", "d6:1:65e0"}});
  SaveImage(imagePath_);
  EXPECT_EQ(Copy(QString::fromStdString(imagePath_), DefaultPin),
            QStringList{OperationFailedText(kCopyOperation, KV_E_GENERAL_FILESYSTEM)});
}

TEST_F(SingleCopy, ACancelledPinPromptFailsTheCopy) {
  emulator::testing::TokenDaemon daemon(1);
  SaveImage(imagePath_);
  EXPECT_EQ(Copy(QString::fromStdString(imagePath_), [](CCheckDevPwd* prompt) { prompt->reject(); }),
            QStringList{OperationFailedText(kCopyOperation, KV_E_DEVPIN_NOT_CHECK)});
}

TEST_F(SingleCopy, WithoutATokenTheCopyFindsNone) {
  platform::testing::ScopedEnv noTokens("KV520_RUNTIME_DIR", files_.Path().string());
  SaveImage(imagePath_);
  EXPECT_EQ(Copy(QString::fromStdString(imagePath_), std::nullopt), QStringList{kNoTokenText});
}

// The run dialog is a frameless popup that a window manager may put anywhere, at the top
// left corner say. Its developer-PIN prompt and its closing message are centred on the
// main window all the same, as the prompts of every page are.
TEST(SingleCopyInTheMainWindow, ThePromptAndTheMessageAreCentredOnTheMainWindow) {
  testing::TestApplication();
  emulator::testing::TokenDaemon daemon(1);
  platform::testing::TempDir files("tokenforge-copy-");
  const std::string image = (files.Path() / "image.kvfs").string();
  SaveImage(image);
  CTokenforgeDlg main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  auto* page = qobject_cast<CPageInit*>(main.Page(0));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ClickWhereDrawn(page->ModeRadio(kModeCopyImage), Qt::LeftButton, QPoint(6, 6)));
  ASSERT_TRUE(ClickWhereDrawn(page->PathEdit()));
  QTest::keyClicks(page->PathEdit(), QString::fromStdString(image));
  for (QCheckBox* box : {page->CustomerBox(), page->AtrBox()})
    ASSERT_TRUE(ClickWhereDrawn(box, Qt::LeftButton, QPoint(6, box->height() / 2)));

  // Where each window of the run was, as it showed.
  QRect prompt, message;
  QString text;
  ModalDriver driver;
  driver.Then<CCopyVfsDialog>([](CCopyVfsDialog* run) { run->move(0, 0); });
  driver.Then<CCheckDevPwd>([&](CCheckDevPwd* d) {
    prompt = d->frameGeometry();
    DefaultPin(d);
  });
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    message = box->frameGeometry();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  ASSERT_TRUE(ClickWhereDrawn(page->StartButton()));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(text, QStringLiteral("成功完成复制"));
  const QPoint centre = main.frameGeometry().center();
  for (const QRect& shown : {prompt, message}) {
    EXPECT_LE(std::abs(shown.center().x() - centre.x()), 2) << shown.center().x() << " " << centre.x();
    EXPECT_LE(std::abs(shown.center().y() - centre.y()), 2) << shown.center().y() << " " << centre.y();
  }
}

}  // namespace
}  // namespace kv::tokenforge
