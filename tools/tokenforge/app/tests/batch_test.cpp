// Batch runs of the initialisation page over emulated tokens plugged in one after
// another: counts of successes and failures, the remembered PIN that confirms itself, the
// more-than-one message, and an image that cannot be loaded.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "copy_vfs_dialog.h"
#include "kv520_32.h"
#include "page_init.h"
#include "settings_home.h"
#include "token_bench.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;
using testing::TokenBench;
using testing::TypeAndAccept;

struct BatchOutcome {
  int successes = -1;
  int failures = -1;
  QString lastFailure;          // what the dialog showed of the last failure
  QStringList unexpected;       // dialogs that came but the batch dialog (and the prompt)
  std::vector<std::string> lastCommandOfEachToken;
};

// Starts a batch on the page with `tokens` tokens, all pulled out; plugs them in one after
// another (the previous one pulled out once it has been counted) and closes the dialog
// after the last. With `prompted` the first prompt gets the default PIN with both boxes
// checked and each later one confirms itself; without, no prompt is expected. Any other
// dialog is cancelled and named in `unexpected`. A token not counted within the driver's wait limit fails the test and
// ends the run.
BatchOutcome RunBatch(TokenBench& bench, unsigned tokens, CPageInit& page, bool prompted = true) {
  bench.UnplugAll(tokens);
  BatchOutcome outcome;
  ModalDriver driver;
  CCopyVfsDialog* batch = nullptr;
  driver.Then<CCopyVfsDialog>([&](CCopyVfsDialog* d) { batch = d; });
  if (prompted) {
    driver.Then<CAUTOCHECKPSD>([](CAUTOCHECKPSD* d) {
      QTest::mouseClick(d->AutoVerifyBox(), Qt::LeftButton, {}, QPoint(6, d->AutoVerifyBox()->height() / 2));
      TypeAndAccept(d->PinEdit(), QString::fromLatin1(KV520::CardDefaultDevPin(0)));
    });
    for (unsigned i = 1; i < tokens; ++i) driver.Then<CAUTOCHECKPSD>([](CAUTOCHECKPSD*) {});
  }
  driver.CancelUnexpected();
  unsigned plugged = 0;
  QElapsedTimer sincePlugged;
  QTimer operatorHand;  // what the person at the desk does
  const auto close = [&] {
    outcome.successes = batch->SuccessCount();
    outcome.failures = batch->FailureCount();
    outcome.lastFailure = batch->LastFailureText();
    batch->CloseButton()->click();
    operatorHand.stop();
  };
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    if (batch == nullptr) return;
    const int counted = batch->SuccessCount() + batch->FailureCount();
    if (!theBatchStepIdle || batch->StepPending() || counted != static_cast<int>(plugged)) {
      if (sincePlugged.isValid() && sincePlugged.elapsed() >= std::chrono::milliseconds(ModalDriver::kWaitLimit).count()) {
        ADD_FAILURE() << "the batch did not count token " << plugged << " of " << tokens;
        close();
      }
      return;
    }
    if (plugged > 0) bench.Unplug(plugged - 1);
    if (plugged < tokens) {
      bench.Plug(plugged++);
      sincePlugged.start();
    } else {
      close();
    }
  });
  operatorHand.start(20);
  page.OnStart();
  outcome.unexpected = driver.Unexpected();
  for (unsigned i = 0; i < tokens; ++i) {
    const auto log = bench.Commands(i);
    outcome.lastCommandOfEachToken.push_back(log.empty() ? "" : log.back().substr(0, 8));
  }
  return outcome;
}

class BatchTest : public testing::WithTestApplication, public ::testing::Test {
 protected:
  BatchTest() {
    testing::TestApplication();
    ResetRememberedDevPin();
    page_.BatchBox()->setChecked(true);
    page_.AtrBox()->setChecked(false);
    page_.CustomerBox()->setChecked(false);
    page_.show();
  }
  CPageInit page_;
};

TEST_F(BatchTest, ThreeTokensPluggedOneAfterAnotherAreFormattedWithTheRememberedPin) {
  TokenBench bench(3);
  const BatchOutcome outcome = RunBatch(bench, 3, page_);
  EXPECT_EQ(outcome.successes, 3);
  EXPECT_EQ(outcome.failures, 0);
  EXPECT_EQ(outcome.lastFailure, QString());
  EXPECT_EQ(outcome.unexpected, QStringList{});
  // The LED goes off after each token of a batch.
  EXPECT_EQ(outcome.lastCommandOfEachToken, (std::vector<std::string>(3, "50 02 00")));
  // The run is over: flags and the remembered PIN are back to their start.
  EXPECT_FALSE(theBatchMode);
  EXPECT_TRUE(theBatchStepIdle);
  EXPECT_TRUE(theRememberedDevPin.Empty());
  EXPECT_EQ(theAutoVerifyDevPin, 0);
}

TEST_F(BatchTest, ImageThatCannotBeLoadedCountsEveryTokenAsAFailure) {
  TokenBench bench(2);
  QTest::mouseClick(page_.ModeRadio(kModeCopyImage), Qt::LeftButton, {}, QPoint(6, 6));
  page_.PathEdit()->setText(QStringLiteral("/nonexistent/image.kvfs"));
  const BatchOutcome outcome = RunBatch(bench, 2, page_);
  EXPECT_EQ(outcome.successes, 0);
  EXPECT_EQ(outcome.failures, 2);
  EXPECT_EQ(outcome.lastFailure, QStringLiteral("最近一次失败：无法打开文件 /nonexistent/image.kvfs"));
  EXPECT_EQ(outcome.unexpected, QStringList{});
}

// A setting the format cannot use fails every token of the batch before anything is sent
// to it, so no token is left erased. No message box stops the run (a token plugged in
// while one stood open would wait for the next device change): each token is counted as
// it comes, and the dialog says why the last one failed: the failure's text, then the
// file (or folder) and what is wrong with it. A single run says the same in its box.
TEST_F(BatchTest, AnUnusableSettingFailsEveryTokenWithoutAMessageBoxAndShowsWhy) {
  struct Case {
    const char* name;
    std::string ini;
    std::filesystem::perms mode;
    std::string reason;  // after the folder
  };
  const Case cases[] = {
      {"a folder others may write in", "", std::filesystem::perms(0775), ""},
      {"a PIN of 25 bytes", "[Format]\nDeveloperPin=" + std::string(25, '4') + "\n", std::filesystem::perms(0755),
       "/tokenforge.ini: [Format] DeveloperPin is 25 bytes long; a developer PIN has at most 24"},
  };
  const QString lead = OperationFailedText(QStringLiteral("初始化KV520"), KV_E_INVALID_PARAMETER) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SettingsHome settings(c.ini, c.mode);
    const QString where = QString::fromStdString(settings.Folder().string() + c.reason);
    TokenBench bench(3);
    page_.BatchBox()->setChecked(true);
    const BatchOutcome outcome = RunBatch(bench, 3, page_, false);
    EXPECT_EQ(outcome.unexpected, QStringList{});  // no message box, no prompt
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 3);
    EXPECT_EQ(outcome.lastCommandOfEachToken, (std::vector<std::string>(3, "")));  // not one command
    EXPECT_TRUE(outcome.lastFailure.startsWith(QStringLiteral("最近一次失败：") + lead))
        << outcome.lastFailure.toStdString();
    EXPECT_NE(outcome.lastFailure.indexOf(where), -1) << outcome.lastFailure.toStdString();

    bench.Plug(2);
    page_.BatchBox()->setChecked(false);
    ModalDriver single;
    single.AcceptMessage().CancelUnexpected();
    page_.OnStart();
    ASSERT_EQ(single.Messages().size(), 1);
    EXPECT_TRUE(single.Messages().front().startsWith(lead)) << single.Messages().front().toStdString();
    EXPECT_NE(single.Messages().front().indexOf(where), -1) << single.Messages().front().toStdString();
    EXPECT_EQ(single.Unexpected(), QStringList{});
    EXPECT_EQ(bench.Commands(2), std::vector<std::string>{});
  }
}

TEST_F(BatchTest, TwoTokensAtOnceAreRefusedWithAMessageAndNothingCounted) {
  TokenBench bench(2);
  ModalDriver driver;
  CCopyVfsDialog* batch = nullptr;
  driver.Then<CCopyVfsDialog>([&](CCopyVfsDialog* d) { batch = d; });
  driver.AcceptMessage();
  driver.Then<CCopyVfsDialog>([&](CCopyVfsDialog* d) {
    EXPECT_EQ(d->SuccessCount() + d->FailureCount(), 0);
    d->CloseButton()->click();
  });
  page_.OnStart();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(driver.Messages(), QStringList{QStringLiteral("找到不止一个加密锁，请移出多余的锁")});
  EXPECT_TRUE(bench.Commands(0).empty() || bench.Commands(0).back().rfind("50", 0) != 0);
}

}  // namespace
}  // namespace kv::tokenforge
