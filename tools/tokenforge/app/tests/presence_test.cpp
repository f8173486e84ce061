// The main window against emulated tokens that the test plugs in and pulls out: the
// notice with its three texts, which closes by itself once one usable token is there,
// and the page bar switching pages.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "hid_notification.h"
#include "kv520_32.h"
#include "notify_dialog.h"
#include "outlook_bar.h"
#include "token_bench.h"
#include "tokenforge/batch_flags.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "tokenforge_dlg.h"

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;
using testing::TokenBench;

const QString kNoTokenNotice = QStringLiteral("没有找到一个KV520，请插入一个KV520到计算机中...");
const QString kMoreThanOneNotice = QStringLiteral("找到不止一个KV520，本工具只能操作一个KV520，请拔除多余的KV520...");
const QString kPkiNotice = QStringLiteral("找到一个KV520，但是锁类型是PKI锁，本工具操作加密锁或空锁，请换一个KV520...");

void SetDeviceType(uint8_t type) {
  KVContext context{};
  uint32_t count = 1;
  ASSERT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
  ASSERT_EQ(KVOpen(&context), KV_S_SUCCESS);
  ASSERT_EQ(KVControl(&context, KV_SET_DEVICE_TYPE, &type, 1, nullptr, 0, nullptr), KV_S_SUCCESS);
  KVClose(&context);
}

// Runs the main window's start-up check. `whileNoticeShows` acts on the notice (it gets
// the notice's text) and changes the tokens; the notice must then close by itself.
QString NoticeUntilTokensChange(const std::function<void(CNotifyDialog*)>& whileNoticeShows) {
  CTokenforgeDlg window;
  window.show();
  ModalDriver driver;
  QString text;
  driver.Then<CNotifyDialog>([&](CNotifyDialog* notice) {
    text = notice->Text();
    whileNoticeShows(notice);
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return driver.Done(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000))
      << "the notice did not close by itself";
  return text;
}

class PresenceTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(PresenceTest, NoTokenShowsItsNoticeUntilATokenIsPluggedAndEnterOrEscapeDoNothing) {
  TokenBench bench(1);
  bench.Unplug(0);
  const QString text = NoticeUntilTokensChange([&](CNotifyDialog* notice) {
    QTest::keyClick(notice, Qt::Key_Escape);
    QTest::keyClick(notice, Qt::Key_Return);
    EXPECT_TRUE(notice->isVisible());
    bench.Plug(0);
  });
  EXPECT_EQ(text, kNoTokenNotice);
}

int VisibleNotices() {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) count += qobject_cast<CNotifyDialog*>(w) && w->isVisible();
  return count;
}

TEST_F(PresenceTest, TwoTokensShowTheMoreThanOneNoticeUntilOneIsPulledOut) {
  TokenBench bench(3);
  bench.Unplug(2);
  int notices = 0;
  const QString text = NoticeUntilTokensChange([&](CNotifyDialog*) {
    // A change that leaves too many tokens keeps the one notice (the main window's own
    // check, 200 ms later, adds none).
    bench.Plug(2);
    QTest::qWait(600);
    notices = VisibleNotices();
    bench.Unplug(1);
    bench.Unplug(2);
  });
  EXPECT_EQ(text, kMoreThanOneNotice);
  EXPECT_EQ(notices, 1);
}

TEST_F(PresenceTest, PkiTokenShowsItsNoticeUntilAUsableTokenTakesItsPlace) {
  TokenBench bench(2);
  bench.Unplug(1);
  SetDeviceType(KV_TOKEN_TYPE_PKI);
  const QString text = NoticeUntilTokensChange([&](CNotifyDialog*) {
    bench.Unplug(0);
    bench.Plug(1);
  });
  EXPECT_EQ(text, kPkiNotice);
}

TEST_F(PresenceTest, NoticeButtonEndsTheProgramWithExitCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::TestApplication();
        CNotifyDialog notice;
        notice.ExitButton()->click();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PresenceTest, BarClickShowsItsPageAndDeviceChangesWaitWhileABatchRuns) {
  TokenBench bench(1);
  CTokenforgeDlg window;
  window.show();
  COutlookBar* bar = window.Bar();
  ASSERT_EQ(window.CurrentPage(), 0);
  const QPoint entry3 = bar->ItemRect(3).center();
  QTest::mouseMove(bar, entry3);
  QTest::mouseClick(bar, Qt::LeftButton, {}, entry3);
  EXPECT_EQ(window.CurrentPage(), 3);
  for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(window.Page(i)->isVisible(), i == 3) << i;
  EXPECT_EQ(bar->EdgeOf(3), BarEdge::Sunken);

  // The start-up check finds the one token: no notice.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.PresenceTimerActive(); }, 5000));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  theBatchMode = true;
  window.OnDeviceChange(DBT_DEVNODES_CHANGED);
  EXPECT_FALSE(window.PresenceTimerActive());
  theBatchMode = false;
  window.OnDeviceChange(DBT_DEVICEARRIVAL);
  EXPECT_FALSE(window.PresenceTimerActive());
  window.OnDeviceChange(DBT_DEVNODES_CHANGED);
  EXPECT_TRUE(window.PresenceTimerActive());
}

}  // namespace
}  // namespace kv::tokenforge
